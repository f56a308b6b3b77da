#include "AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String temporaryMarker ("_temp");

juce::String describeError (int error)
{
    switch (error)
    {
        case EACCES:
        case EROFS:  return "the file or its folder is read-only";
        case EPERM:  return "the file is locked against changes";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EFBIG:  return "the file is too large for the disk";
        case EIO:    return "the disk reported an error";
        default:     return juce::String (std::strerror (error)).toLowerCase();
    }
}

juce::Result failure (int error) { return juce::Result::fail (describeError (error)); }

/** A name in the folder of the target that no other file has yet: the same form that
    juce::TemporaryFile gives hidden temporary files. */
juce::File temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + temporaryMarker
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                  + target.getFileExtension());
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool flushToDisk (int fd)
{
   #if JUCE_MAC
    // fsync() on macOS only hands the data to the drive, which may still hold it in its cache.
    if (::fcntl (fd, F_FULLFSYNC) == 0)
        return true;
   #endif

    return ::fsync (fd) == 0;
}

/** Makes the rename itself last through a power cut. */
void flushFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

juce::Result AtomicFileWriter::write (const juce::File& file, const void* data, size_t size)
{
    const auto target = followLinks (file);
    const auto folder = target.getParentDirectory();
    const auto targetPath = target.getFullPathName().toStdString();

    if (target.isDirectory())
        return juce::Result::fail ("a folder of that name is in the way");

    if (! folder.isDirectory())
        return juce::Result::fail ("its folder does not exist");

    // Renaming over a file needs only the folder's rights: ask about the file itself (with the
    // rights this process acts with).
    struct stat old {};
    const bool replacing = ::stat (targetPath.c_str(), &old) == 0;

    if (replacing && ::faccessat (AT_FDCWD, targetPath.c_str(), W_OK, AT_EACCESS) != 0)
        return failure (errno);

    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = temporaryFileFor (target);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0 && errno != EEXIST)
            return failure (errno);
    }

    if (fd < 0)
        return failure (EEXIST);

    int error = 0;

    if (replacing && ::fchmod (fd, old.st_mode & 07777) != 0)
        error = errno;

    if (error == 0 && ! writeAll (fd, static_cast<const char*> (data), size))
        error = errno;

    if (error == 0 && ! flushToDisk (fd))
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::rename (temporary.getFullPathName().toRawUTF8(), targetPath.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return failure (error);
    }

    flushFolder (folder);
    return juce::Result::ok();
}

juce::File AtomicFileWriter::followLinks (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    return error ? file : juce::File (juce::String::fromUTF8 (resolved.c_str()));
}

bool AtomicFileWriter::isTemporaryFileOf (const juce::File& file, const juce::File& target)
{
    const auto name = file.getFileName();
    const auto prefix = "." + target.getFileNameWithoutExtension() + temporaryMarker;
    const auto suffix = target.getFileExtension();

    if (name.length() <= prefix.length() + suffix.length() || ! name.startsWith (prefix) || ! name.endsWith (suffix))
        return false;

    return name.substring (prefix.length(), name.length() - suffix.length()).containsOnly ("0123456789abcdef_");
}

bool AtomicFileWriter::removeIfStale (const juce::File& temporaryFile)
{
    const auto cutOff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10);
    std::error_code error;

    return std::filesystem::symlink_status (temporaryFile.getFullPathName().toStdString(), error).type() == std::filesystem::file_type::regular
        && temporaryFile.getLastModificationTime() < cutOff
        && temporaryFile.deleteFile();
}

bool AtomicFileWriter::isTemporaryName (const char* fileName) noexcept
{
    if (fileName == nullptr || std::strlen (fileName) != temporaryNameLength || fileName[0] != '.')
        return false;

    const auto prefixLength = std::strlen (temporaryPrefix);

    if (std::strncmp (fileName + 1, temporaryPrefix, prefixLength) != 0)
        return false;

    for (auto* c = fileName + 1 + prefixLength; *c != 0; ++c)
        if (! ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')))
            return false;

    return true;
}

bool AtomicFileWriter::isTemporaryLeftover (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto marker = name.lastIndexOf (temporaryMarker);

    if (! name.startsWithChar ('.') || marker < 1)
        return false;

    const auto hex = name.substring (marker + temporaryMarker.length());
    return hex.isNotEmpty() && hex.containsOnly ("0123456789abcdefABCDEF");
}
