#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The plug-in's persistent settings: a value tree of type "preferences", mirrored in one
    settings file that every instance on the machine shares.

    The file is read once, when the object is built. After that, every change anywhere in
    `tree` rewrites the whole file at once, on the thread that made the change. When the file
    cannot be created or written (no rights, or a folder stands where the file should be), the
    settings simply live in memory. Nothing is ever reported.

    Readers of `tree` hold the read lock of `lock` while they look into it; changes are made
    without the lock, on the constructing thread or the message thread.
*/
class Preferences : private juce::ValueTree::Listener
{
public:
    /** Reads the given settings file, or creates it (with its folders) when it is missing. */
    explicit Preferences (const juce::File& settingsFile);
    ~Preferences() override;

    /** Replaces `tree` by the file's tree when the file holds a "preferences" tree; creates the
        file, holding the current tree, when there is no file yet. Anything else in the file is
        ignored and left as it is until the next save. */
    void loadFromDisk();

    /** Writes `tree` into the settings file, replacing its previous content in one step (the
        file always holds either the old or the new content). Does nothing when the file is
        missing, is a folder or cannot be written. */
    void saveToDisk();

private:
    const juce::Identifier treeType { "preferences" };

public:
    /** Guards `tree` against being replaced while somebody looks into it. */
    juce::ReadWriteLock lock;

private:
    const juce::File settingsFile;

public:
    /** The settings. Changing it writes the settings file. */
    juce::ValueTree tree;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preferences)
};
