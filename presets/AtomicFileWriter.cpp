#include "AtomicFileWriter.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int maxLinks = 40;

// A save takes milliseconds; a temporary file left alone this long belongs to no save.
constexpr std::time_t staleAfterSeconds = 10 * 60;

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
        case ELOOP:  return "its symbolic links lead in a circle";
        default:     return juce::String (std::strerror (error)).toLowerCase();
    }
}

juce::Result failure (int error) { return juce::Result::fail (describeError (error)); }

/** A name that no other file in the folder is likely to have. Each thread draws from an engine
    of its own, seeded afresh in a forked process, so that parent and child never draw the same
    names. */
std::string temporaryName()
{
    struct Source
    {
        pid_t process = -1;
        std::mt19937_64 engine;
    };

    thread_local Source source;

    if (source.process != ::getpid())
    {
        std::random_device device;
        source.engine.seed (((std::uint64_t) device() << 32) ^ device() ^ (std::uint64_t) ::getpid());
        source.process = ::getpid();
    }

    char name[AtomicFileWriter::temporaryNameLength + 1];
    std::snprintf (name, sizeof (name), ".%s%012" PRIx64, AtomicFileWriter::temporaryPrefix,
                   (std::uint64_t) (source.engine() & 0xffffffffffffull));
    return name;
}

/** Writes all the bytes at the offset; false (with errno set) when the system refuses. */
bool writeAt (int fd, const char* data, size_t size, off_t offset = 0)
{
    while (size > 0)
    {
        const auto written = ::pwrite (fd, data, size, offset);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
        offset += written;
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

/** Follows the chain of links from the path; 0, or ELOOP when it does not end. The path itself
    being a link (not a folder on its way) sets isLink. */
int followChain (std::string path, std::string& end, bool& isLink)
{
    isLink = false;

    for (int links = 0; links <= maxLinks; ++links)
    {
        struct stat info;

        // A path that does not exist (or cannot be looked at) ends the chain: the writer makes
        // that file, or says why it cannot.
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            end = std::move (path);
            return 0;
        }

        isLink = true;

        std::vector<char> target ((size_t) juce::jmax ((off_t) 256, info.st_size + 1));
        ssize_t length;

        while ((length = ::readlink (path.c_str(), target.data(), target.size())) >= (ssize_t) target.size())
            target.resize (target.size() * 2);

        if (length <= 0)
        {
            end = std::move (path);
            return 0;
        }

        const std::string next (target.data(), (size_t) length);

        // A relative target is read from the link's own folder.
        if (next.front() == '/')
            path = next;
        else
            path = path.substr (0, path.rfind ('/') + 1) + next;
    }

    return ELOOP;
}

/** Splits a path into its folder and its name ("/a/b" gives "/a" and "b"). */
std::pair<std::string, std::string> splitPath (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return { ".", path };

    return { slash == 0 ? "/" : path.substr (0, slash), path.substr (slash + 1) };
}

/** Whether the open file holds exactly these bytes. */
bool holdsExactly (int fd, const juce::MemoryBlock& bytes)
{
    struct stat info;

    if (::fstat (fd, &info) != 0 || (juce::uint64) info.st_size != (juce::uint64) bytes.getSize())
        return false;

    std::vector<char> now (bytes.getSize());

    for (size_t done = 0; done < now.size();)
    {
        const auto got = ::pread (fd, now.data() + done, now.size() - done, (off_t) done);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        done += (size_t) got;
    }

    return now.empty() || std::memcmp (now.data(), bytes.getData(), now.size()) == 0;
}

/** Writes the file in place, for a file that may be written in a folder where no new file can
    be made. When that fails part way, the old bytes are put back. */
juce::Result writeInPlace (int folder, const std::string& name, const char* data, size_t size, const AtomicFileWriter::Kind& kind)
{
    const ScopedFileDescriptor file (::openat (folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;

    if (file.fd < 0 || ::fstat (file.fd, &info) != 0)
        return failure (errno);

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is not a regular file");

    // The old bytes are kept to be put back; no file of the kind is larger.
    const auto tooLarge = "it is larger than any " + kind.name;

    if (info.st_size > kind.maxSize)
        return juce::Result::fail (tooLarge);

    juce::MemoryBlock old;

    if (const auto read = readUpTo (file.fd, kind.maxSize, old, tooLarge); read.failed())
        return read;

    if (writeAt (file.fd, data, size) && ::ftruncate (file.fd, (off_t) size) == 0 && flushToDisk (file.fd))
        return juce::Result::ok();

    const auto error = errno;

    // A write that failed at once (a full disk, a file-size limit) changed nothing.
    if (holdsExactly (file.fd, old))
        return juce::Result::fail (describeError (error) + "; it was left as it was");

    const bool restored = writeAt (file.fd, static_cast<const char*> (old.getData()), old.getSize())
                          && ::ftruncate (file.fd, (off_t) old.getSize()) == 0
                          && flushToDisk (file.fd);

    return juce::Result::fail (describeError (error) + (restored ? "; it was written in place and its old content was put back"
                                                                 : "; it was written in place and its old content could not be put back"));
}

/** Opens a folder to make, rename and remove files in it: with write and search rights, reading
    it is not needed. The descriptor may then serve only as the folder of *at() calls (and of
    fsync() where the system allows). */
int openFolder (const std::string& path)
{
    const auto fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

   #ifdef O_PATH
    if (fd < 0 && errno == EACCES)
        return ::open (path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
   #endif

    return fd;
}

/** Whether the folder's real path lies inside the other folder's (or is the same). */
bool liesInside (const std::string& folderPath, const juce::File& outer)
{
    using RealPath = std::unique_ptr<char, decltype (&std::free)>;

    if (outer == juce::File())
        return false;

    const RealPath inner (::realpath (folderPath.c_str(), nullptr), &std::free);
    const RealPath boundary (::realpath (outer.getFullPathName().toRawUTF8(), nullptr), &std::free);

    if (inner == nullptr || boundary == nullptr)
        return false;

    std::string prefix (boundary.get());

    if (prefix.back() != '/')
        prefix += '/';

    return (std::string (inner.get()) + '/').compare (0, prefix.size(), prefix) == 0;
}

/** Whether a save may write through a link whose end is the entry of the open folder: an end
    inside the kind's folder, or a regular file that already holds a file of the kind. The end is
    read without waiting (a FIFO), never as the controlling terminal, and no further than the
    largest file of the kind. */
juce::Result mayWriteThroughLink (int folder, const std::string& folderPath, const std::string& name,
                                  const struct stat* end, const AtomicFileWriter::Kind& kind)
{
    if (liesInside (folderPath, kind.folder))
        return juce::Result::ok();

    const auto link = kind.folderName.isEmpty() ? juce::String ("it is a link to another file")
                                                : "it is a link to a file outside " + kind.folderName;

    if (end == nullptr)
        return juce::Result::fail (link + " that does not exist");

    if (! kind.holds)
        return juce::Result::fail (link);

    const auto notOurs = juce::Result::fail (link + " that is not a " + kind.name);

    if (! S_ISREG (end->st_mode) || end->st_size > kind.maxSize)
        return notOurs;

    const ScopedFileDescriptor file (::openat (folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    juce::MemoryBlock bytes;

    if (file.fd < 0 || ::fstat (file.fd, &info) != 0)
        return juce::Result::fail (link + " that cannot be read");

    if (! S_ISREG (info.st_mode) || readUpTo (file.fd, kind.maxSize, bytes, {}).failed()
        || ! kind.holds (bytes.getData(), bytes.getSize()))
        return notOurs;

    return juce::Result::ok();
}

/** Why the folder of the file at the path could not be opened. */
juce::Result folderFailure (int error)
{
    switch (error)
    {
        case ENOENT:  return juce::Result::fail ("its folder does not exist");
        case ENOTDIR: return juce::Result::fail ("a file is in the way of its folder");
        case EACCES:  return juce::Result::fail ("a folder on the way to it may not be searched");
        default:      return failure (error);
    }
}
} // namespace

juce::Result AtomicFileWriter::write (const juce::File& file, const void* data, size_t size, const Kind& kind)
{
    std::string target;
    bool isLink;

    if (const auto error = followChain (file.getFullPathName().toStdString(), target, isLink))
        return failure (error);

    const auto [folderPath, name] = splitPath (target);
    const ScopedFileDescriptor folder (openFolder (folderPath));

    if (folder.fd < 0)
        return folderFailure (errno);

    struct stat old;
    const bool replacing = ::fstatat (folder.fd, name.c_str(), &old, 0) == 0;

    if (! replacing && errno == EACCES)
        return juce::Result::fail ("its folder may not be searched");

    if (isLink)
        if (const auto allowed = mayWriteThroughLink (folder.fd, folderPath, name, replacing ? &old : nullptr, kind); allowed.failed())
            return allowed;

    if (replacing && S_ISDIR (old.st_mode))
        return juce::Result::fail ("a folder of that name is in the way");

    // Renaming over a file needs only the folder's rights: ask about the file itself (with the
    // rights this process acts with). On a read-only mount this refuses the save.
    if (replacing && ::faccessat (folder.fd, name.c_str(), W_OK, AT_EACCESS) != 0)
        return failure (errno);

    std::string temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = temporaryName();
        fd = ::openat (folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        // A file that may be written in a folder that takes no new file is written in place.
        if (fd < 0 && replacing && errno == EACCES)
            return writeInPlace (folder.fd, name, static_cast<const char*> (data), size, kind);

        if (fd < 0 && errno != EEXIST)
            return failure (errno);
    }

    if (fd < 0)
        return failure (EEXIST);

    int error = 0;

    if (replacing && ::fchmod (fd, old.st_mode & 07777) != 0)
        error = errno;

    if (error == 0 && ! writeAt (fd, static_cast<const char*> (data), size))
        error = errno;

    if (error == 0 && ! flushToDisk (fd))
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::renameat (folder.fd, temporary.c_str(), folder.fd, name.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlinkat (folder.fd, temporary.c_str(), 0);
        return failure (error);
    }

    // Makes the rename itself last through a power cut (where the folder could be opened only
    // to reach its files, the system does not allow this: the rename is still done).
    ::fsync (folder.fd);
    return juce::Result::ok();
}

juce::Result AtomicFileWriter::write (const juce::File& file, const void* data, size_t size)
{
    return write (file, data, size, Kind());
}

std::string AtomicFileWriter::endOfLinks (const juce::File& file)
{
    std::string end;
    bool isLink;
    return followChain (file.getFullPathName().toStdString(), end, isLink) == 0 ? end : std::string();
}

bool AtomicFileWriter::removeIfStale (int folderDescriptor, const char* name)
{
    struct stat info;

    // The entry itself: a link of that name is left alone, and so is what it leads to.
    return isTemporaryName (name)
        && ::fstatat (folderDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG (info.st_mode)
        && info.st_mtime < std::time (nullptr) - staleAfterSeconds
        && ::unlinkat (folderDescriptor, name, 0) == 0;
}

bool AtomicFileWriter::removeIfStale (const juce::File& temporaryFile)
{
    const auto [folderPath, name] = splitPath (temporaryFile.getFullPathName().toStdString());
    const ScopedFileDescriptor folder (openFolder (folderPath));
    return folder.fd >= 0 && removeIfStale (folder.fd, name.c_str());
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
