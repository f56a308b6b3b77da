/*
 * Closes a POSIX descriptor when its holder goes, and reads an open file's remaining bytes into a
 * memory block in 16 KiB pieces, failing with the caller's reason once the total would pass a
 * limit.
 */
#include "FileDescriptor.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <unistd.h>

ScopedFileDescriptor::~ScopedFileDescriptor()
{
    if (fd >= 0)
        ::close (fd);
}

juce::Result readUpTo (int fd, juce::int64 maxBytes, juce::MemoryBlock& bytes, const juce::String& tooLarge)
{
    bytes.reset();
    juce::MemoryOutputStream out (bytes, false);
    char buffer[16384];

    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return juce::Result::fail (std::strerror (errno));

        if (got == 0)
            return juce::Result::ok();

        // Checked before the piece is appended, so the block never holds more than maxBytes: with
        // maxBytes 16384 and 16384 bytes held, one more byte fails.
        if ((juce::int64) (out.getDataSize() + (size_t) got) > maxBytes)
            return juce::Result::fail (tooLarge);

        out.write (buffer, (size_t) got);
    }
}
#endif
