#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/**
    Replaces a file's content in one step, so that a reader, a crash or a full disk can only
    ever meet the old content or the new one, never a mix, a part or nothing.

    The new bytes go into a hidden file beside the target (".qtmp-" and 12 hex digits), which is
    flushed to the disk and then renamed over the target. The new file keeps the target's access
    rights. A folder that may be written and searched but not read takes the save like any other.

    A target that is a symbolic link to a file (a link in the folder part of the path does not
    count) is saved through it only where a file of the caller's kind belongs: when the file at
    the end of the links lies inside the kind's folder (compared as real paths), or already holds
    a file of that kind. Then the file at the end gets the new content, also when it does not
    exist yet, and every link stays a link. Any other link is refused and nothing changes: a
    link planted by an archive cannot make a save replace or create a file elsewhere.

    A file that the user may write in a folder where no new file can be made (a shared folder
    of an installer) is written in place instead: not in one step, but with its old bytes put
    back when the write fails. On a read-only mount nothing is written: the save fails, saying
    that the file or its folder is read-only.
*/
struct AtomicFileWriter
{
    /** What sort of file a caller saves: its names for the reasons a save gives, where it may
        write through links, and how large a file of the sort can be. The default allows no link
        to a file at all. */
    struct Kind
    {
        /** The file, as the reasons name it ("preset"). */
        juce::String name { "file" };

        /** The folder that files of this kind belong in, and its name in reasons ("the preset
            folder"): a link may lead anywhere inside it. None: no link leads inside. */
        juce::File folder;
        juce::String folderName;

        /** No file of this kind is larger: a larger file is refused without being read whole. */
        juce::int64 maxSize = 16 * 1024 * 1024;

        /** Whether bytes (at most maxSize of them) are a file of this kind: a link may lead to
            such a file anywhere. */
        std::function<bool (const void* data, size_t size)> holds;
    };

    /** Writes the bytes into the file. On failure the file is left exactly as it was, no
        temporary file is left behind, and the result says why in a few words ("the disk is
        full"). A file that the user may not write (read-only or locked) is not replaced. */
    static juce::Result write (const juce::File& file, const void* data, size_t size, const Kind& kind);

    /** The same for a file of no particular kind: no link to a file is written through. */
    static juce::Result write (const juce::File& file, const void* data, size_t size);

    /** The form of every temporary file name: "." + temporaryPrefix + 12 lowercase hex digits.
        It has no extension, so no preset or settings file can be named like it, and it is short,
        so that any name the file system takes can be saved. */
    static constexpr const char* temporaryPrefix = "qtmp-";
    static constexpr size_t temporaryNameLength = 18;

    /** True for a name of exactly the temporary form (a bare name, no folder). */
    static bool isTemporaryName (const char* fileName) noexcept;

    /** Removes a temporary file that a save cut short (a crash, a kill) left behind: one whose
        name has exactly the temporary form, that is a regular file itself (never a link, nor what
        a link leads to) and has not been touched for ten minutes. A save takes milliseconds;
        should one ever still be busy with so old a file, its rename then fails and says so, and
        the file it was saving stays as it was. True when the file was removed. */
    static bool removeIfStale (const juce::File& temporaryFile);

    /** The same for the entry of that name in the open folder. */
    static bool removeIfStale (int folderDescriptor, const char* name);

    /** The path (as the file system's bytes) of the file at the end of any chain of symbolic
        links, or of the file itself; the end need not exist. It is the file that write()
        replaces, and beside which it writes. Empty when the chain does not end (a loop, or more
        links than the system follows). */
    static std::string endOfLinks (const juce::File& file);
};
