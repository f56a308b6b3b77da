#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's content in one step, so that a reader, a crash or a full disk can only
    ever meet the old content or the new one, never a mix, a part or nothing.

    The new bytes go into a hidden file beside the target (".<name>_temp<hex><extension>"),
    which is flushed to the disk and then renamed over the target. A target that is a symbolic
    link is saved through it: the file it leads to gets the new content and the link stays a
    link. The new file keeps the target's access rights.
*/
struct AtomicFileWriter
{
    /** Writes the bytes into the file. On failure the file is left exactly as it was, no
        temporary file is left behind, and the result says why in a few words ("the disk is
        full"). A file that the user may not write (read-only or locked) is not replaced. */
    static juce::Result write (const juce::File& file, const void* data, size_t size);

    /** The form of every temporary file name: "." + temporaryPrefix + 12 lowercase hex digits.
        It has no extension, so no preset or settings file can be named like it. */
    static constexpr const char* temporaryPrefix = "qtmp-";
    static constexpr size_t temporaryNameLength = 18;

    /** True for a name of exactly the temporary form (a bare name, no folder). */
    static bool isTemporaryName (const char* fileName) noexcept;

    /** True for a temporary file that write() left behind when it was cut short. */
    static bool isTemporaryLeftover (const juce::File& file);

    /** True for a temporary file that write() makes for the target (the file at the end of its
        links): "." + its name + "_temp" + hex digits + its extension. */
    static bool isTemporaryFileOf (const juce::File& file, const juce::File& target);

    /** Removes a temporary file that a save cut short (a crash, a kill) left behind: one that is
        a regular file and has not been touched for ten minutes. A save takes milliseconds; should
        one ever still be busy with so old a file, its rename then fails and says so, and the
        file it was saving stays as it was. True when the file was removed. */
    static bool removeIfStale (const juce::File& temporaryFile);

    /** The file at the end of any chain of symbolic links, or the file itself: the one that
        write() replaces, and beside which it writes. */
    static juce::File followLinks (const juce::File& file);
};
