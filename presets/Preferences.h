#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The plug-in's persistent settings: a value tree of type "preferences", mirrored in one
    settings file that every instance on the machine shares.

    The file is read once, when the object is built. After that, every change anywhere in
    `tree` rewrites the whole file at once, on the thread that made the change; storeChild()
    makes a change of several steps and writes once. A save replaces the file in one step, so
    a reader (another instance starting) always finds the old or the new file, whole. When the
    file cannot be created or written (no rights, a full disk, a folder where the file should
    be, or a link to a file outside the settings folder that is not a settings file), the
    settings live in memory and the save's result says why.

    Readers of `tree` hold the read lock of `lock` while they look into it; changes are made
    on the constructing thread or the message thread.
*/
class Preferences : private juce::ValueTree::Listener
{
public:
    /** Reads the given settings file, or creates it (with its folders) when it is missing.
        First removes what saves that never finished (a crash, a kill) left beside it: the
        writer's old temporary files in the folder it writes into, nothing else. Given no file
        (juce::File()), it touches nothing, and the settings live in memory only. */
    explicit Preferences (const juce::File& settingsFile);
    ~Preferences() override;

    /** Replaces `tree` by the file's tree when the file holds a "preferences" tree; creates the
        file, holding the current tree, when there is no file yet or an empty one (which holds
        nothing to keep). Anything else in the file, or a file that is not a regular one (a
        FIFO), is ignored and left as it is until the next save; such a file is never waited
        for. */
    void loadFromDisk();

    /** Writes `tree` into the settings file, replacing its previous content in one step (the
        file always holds either the old or the new content). Writes nothing, and says why in a
        few words ("the disk is full"), when the file is missing, is a folder or cannot be
        written. */
    juce::Result saveToDisk();

    /** Whether the file is rewritten by storeChild. */
    enum class FileWrite
    {
        always,              // a change the user asked for: replaces whatever the file holds
        unlessUnreadableFile // leaves alone a file that was there but could not be read
    };

    /** Puts `child` into `tree` in place of every child of its type (it goes last), as one
        change, and writes the file once: the file never holds the tree without such a child
        when it held one before. With FileWrite::unlessUnreadableFile, a settings file that was
        there at load but could not be read (it may hold what the user saved, unreadable only
        for the moment) is left as it is and the child lives in memory. */
    juce::Result storeChild (const juce::ValueTree& child, FileWrite write = FileWrite::always);

private:
    const juce::Identifier treeType { "preferences" };

public:
    /** Guards `tree` against being replaced while somebody looks into it. */
    juce::ReadWriteLock lock;

private:
    const juce::File settingsFile;

    bool writesHeld = false;     // set while storeChild makes its change
    bool unreadableFile = false; // a file was there at load that could not be read

public:
    /** The settings. Changing it writes the settings file. */
    juce::ValueTree tree;

private:
    void removeStaleTemporaryFiles();
    void saveChange();
    juce::Result writeFile();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preferences)
};
