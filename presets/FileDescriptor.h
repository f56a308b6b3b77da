#pragma once

#include <juce_core/juce_core.h>

/** A file descriptor that is closed when it goes (POSIX). */
struct ScopedFileDescriptor
{
    explicit ScopedFileDescriptor (int descriptor) noexcept : fd (descriptor) {}
    ~ScopedFileDescriptor();

    ScopedFileDescriptor (const ScopedFileDescriptor&) = delete;
    ScopedFileDescriptor& operator= (const ScopedFileDescriptor&) = delete;

    const int fd;
};

/** Reads what is left of an open file into the block (replacing what it held), in pieces,
    giving up once it holds more than maxBytes: the file may have grown since it was looked at.
    On failure the result says why; tooLarge is the reason given for a file past the limit. */
juce::Result readUpTo (int fd, juce::int64 maxBytes, juce::MemoryBlock& bytes, const juce::String& tooLarge);
