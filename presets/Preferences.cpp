#include "Preferences.h"
#include "AtomicFileWriter.h"
#include "FileDescriptor.h"
#include "StateLimits.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A settings file holds one stored plug-in state, which the plug-in writes in a few kilobytes,
// and nothing else. Read, it is held to the bounds of a host's chunk (StateLimits): as much
// text (names and values) as a chunk's text, with a little room for the settings' own entries,
// and as many nodes and properties, where each item of an array counts as a property.
constexpr size_t maxSettingsTextBytes = StateLimits::maxTextBytes + 64 * 1024;

// What such a tree takes in the settings file: its text, and for each node at most 11 bytes
// more (a type's end, two counts) and for each property or array item at most 15 (a name's
// end, a size, a type, up to 8 bytes of a number). A larger file holds more than the plug-in
// reads, and is not read into memory at all.
constexpr juce::int64 maxSettingsFileSize = 2 * (juce::int64) StateLimits::maxTextBytes;

static_assert (maxSettingsTextBytes + 11 * (size_t) StateLimits::maxNodes + 15 * (size_t) StateLimits::maxProperties
                   < (size_t) maxSettingsFileSize,
               "a settings file within the bounds must fit the cap");

/** Reads a value tree in the binary form of juce::ValueTree::writeToStream, checking every
    count and length against the bytes that are left. juce::ValueTree::readFromStream trusts
    the counts in the data (a few damaged bytes can make it reserve gigabytes or loop for
    minutes) and recurses without limit, so the settings file, which any program on the
    machine can write, goes through this reader instead. Returns an invalid tree for anything
    that is not a complete, well-formed tree, or that holds more than a state may
    (StateLimits, maxSettingsTextBytes): the cost of reading, in time and memory, grows with the
    file's size only, and is bounded whatever the size. */
class TreeReader
{
public:
    TreeReader (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), end (size) {}

    juce::ValueTree readTree (int depth = 0)
    {
        if (depth > StateLimits::maxNestingDepth || ++nodes > StateLimits::maxNodes)
            return fail();

        const auto type = readString();

        if (! ok || type.isEmpty())
            return fail();

        juce::ValueTree tree { juce::Identifier (type) };

        const auto numProperties = readCount();
        properties += numProperties;

        // Refused before any of them is read: each name is looked up among the node's others.
        if (numProperties > StateLimits::maxPropertiesOnANode || properties > StateLimits::maxProperties)
            return fail();

        for (int i = 0; ok && i < numProperties; ++i)
        {
            const auto name = readString();

            // JUCE never writes a name twice; a repeated one means the data is damaged.
            if (! ok || name.isEmpty() || tree.hasProperty (juce::Identifier (name)))
                return fail();

            auto value = readVar (depth + 1);

            if (! ok)
                return fail();

            tree.setProperty (juce::Identifier (name), value, nullptr);
        }

        const auto numChildren = readCount();

        for (int i = 0; ok && i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);

            if (! ok)
                return fail();

            tree.appendChild (child, nullptr);
        }

        return ok ? tree : fail();
    }

private:
    // The type markers of juce::var's binary form.
    enum Marker
    {
        markerInt = 1,
        markerBoolTrue = 2,
        markerBoolFalse = 3,
        markerDouble = 4,
        markerString = 5,
        markerInt64 = 6,
        markerArray = 7,
        markerBinary = 8
    };

    juce::var readVar (int depth)
    {
        if (depth > StateLimits::maxNestingDepth)
            return failVar();

        const auto numBytes = readCompressedInt();

        if (! ok || numBytes < 0)
            return failVar();

        if (numBytes == 0)
            return {};

        const auto payload = (size_t) numBytes - 1;

        switch (readByte())
        {
            case markerInt:       return need (4) ? juce::var ((int) juce::ByteOrder::littleEndianInt (take (4))) : failVar();
            case markerInt64:     return need (8) ? juce::var ((juce::int64) juce::ByteOrder::littleEndianInt64 (take (8))) : failVar();
            case markerBoolTrue:  return ok ? juce::var (true) : failVar();
            case markerBoolFalse: return ok ? juce::var (false) : failVar();

            case markerDouble:
            {
                if (! need (8))
                    return failVar();

                const auto bits = juce::ByteOrder::littleEndianInt64 (take (8));
                double value;
                static_assert (sizeof (value) == sizeof (bits));
                std::memcpy (&value, &bits, sizeof (value));
                return value;
            }

            case markerString:
                // The stored text ends with a zero byte that the count includes.
                return need (payload) && countText (payload) ? juce::var (textFrom (take (payload), payload)) : failVar();

            case markerBinary:
                return need (payload) && countText (payload) ? juce::var (juce::MemoryBlock (take (payload), payload)) : failVar();

            case markerArray:
            {
                const auto count = readCount();

                // Each item counts as a property, refused before any of them is read.
                properties += count;

                if (! ok || properties > StateLimits::maxProperties)
                    return failVar();

                juce::Array<juce::var> items;
                items.ensureStorageAllocated (count);

                for (int i = 0; ok && i < count; ++i)
                    items.add (readVar (depth + 1));

                return ok ? juce::var (std::move (items)) : failVar();
            }

            default:
                // Unknown or undefined values are skipped, as JUCE itself does.
                if (! ok || ! need (payload))
                    return failVar();

                take (payload);
                return {};
        }
    }

    /** A count of items that follow; each item takes at least one byte, so a count larger
        than what is left cannot be right. */
    int readCount()
    {
        const auto count = readCompressedInt();

        if (! ok || count < 0 || (size_t) count > end - pos)
        {
            ok = false;
            return 0;
        }

        return count;
    }

    /** The variable-length integer of juce::OutputStream::writeCompressedInt. */
    int readCompressedInt()
    {
        const auto sizeByte = readByte();

        if (! ok)
            return 0;

        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4 || ! need ((size_t) numBytes))
        {
            ok = false;
            return 0;
        }

        juce::uint32 magnitude = 0;
        const auto* b = take ((size_t) numBytes);

        for (int i = numBytes; --i >= 0;)
            magnitude = (magnitude << 8) | b[i];

        const auto value = (juce::int64) (juce::int32) magnitude;

        if ((sizeByte & 0x80) == 0)
            return (int) value;

        if (value == std::numeric_limits<juce::int32>::min())
        {
            ok = false;
            return 0;
        }

        return (int) -value;
    }

    /** A zero-terminated UTF-8 text. */
    juce::String readString()
    {
        if (! ok || bytes == nullptr || pos >= end)
        {
            ok = false;
            return {};
        }

        const auto* start = bytes + pos;
        const auto* zero = static_cast<const juce::uint8*> (std::memchr (start, 0, end - pos));

        if (zero == nullptr)
        {
            ok = false;
            return {};
        }

        const auto length = (size_t) (zero - start);

        if (! countText (length))
            return {};

        take (length + 1);
        return textFrom (start, length);
    }

    /** Counts bytes of text (names, types, values) against the bound of the whole tree. */
    bool countText (size_t numBytes)
    {
        textBytes += numBytes;

        if (textBytes > maxSettingsTextBytes)
            ok = false;

        return ok;
    }

    /** Decodes UTF-8 from a copy padded with zeros, so that a damaged multi-byte sequence at the
        end can never make the decoder read past the data. The text is decoded character by
        character rather than copied: a damaged sequence becomes the characters that JUCE reads
        of it (the text ends at one that reads as zero), which JUCE's writer writes back as
        bytes that read as the same text. What JUCE wrote comes out unchanged. */
    static juce::String textFrom (const juce::uint8* data, size_t size)
    {
        juce::HeapBlock<char> copy (size + 4, true);
        std::memcpy (copy.get(), data, size);
        return juce::String (juce::CharPointer_UTF8 (copy.get()), size);
    }

    juce::uint8 readByte()
    {
        if (! need (1))
            return 0;

        return *take (1);
    }

    bool need (size_t n)
    {
        if (ok && n > end - pos)
            ok = false;

        return ok;
    }

    const juce::uint8* take (size_t n)
    {
        const auto* p = bytes + pos;
        pos += n;
        return p;
    }

    juce::ValueTree fail()
    {
        ok = false;
        return {};
    }

    juce::var failVar()
    {
        ok = false;
        return {};
    }

    const juce::uint8* bytes;
    const size_t end;
    size_t pos = 0;
    int nodes = 0, properties = 0;
    size_t textBytes = 0;
    bool ok = true;
};

} // namespace

Preferences::Preferences (const juce::File& file)
    : settingsFile (file)
{
    tree.addListener (this);
    tree = juce::ValueTree (treeType);

    // No file (a machine without a data folder): the settings live in memory only, and nothing
    // is looked for or written.
    if (settingsFile == juce::File())
        return;

    removeStaleTemporaryFiles();
    loadFromDisk();
}

Preferences::~Preferences()
{
    tree.removeListener (this);
}

void Preferences::removeStaleTemporaryFiles()
{
    // Saves write their temporary files beside the file at the end of the links, and only
    // there. The names are looked at as the file system's bytes: a name beside the settings that
    // is not UTF-8 is passed over like any other that is not ours.
    const auto target = AtomicFileWriter::endOfLinks (settingsFile);
    const auto slash = target.rfind ('/');

    if (slash == std::string::npos)
        return;

    const auto folderPath = slash == 0 ? std::string ("/") : target.substr (0, slash);
    auto* dir = ::opendir (folderPath.c_str());

    if (dir == nullptr)
        return;

    const std::unique_ptr<DIR, int (*) (DIR*)> closer (dir, ::closedir);

    while (auto* entry = ::readdir (dir))
        if (AtomicFileWriter::isTemporaryName (entry->d_name))
            AtomicFileWriter::removeIfStale (::dirfd (dir), entry->d_name);
}

void Preferences::loadFromDisk()
{
    // Opened without waiting (a reader of a FIFO waits for a writer for ever) and never as the
    // controlling terminal (a terminal put in its place), then checked through the open
    // descriptor, so that nothing can take the file's place in between.
    const ScopedFileDescriptor file (::open (settingsFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;

    if (file.fd < 0 && errno == ENOENT)
    {
        // No file yet: the first run. (The file comes into being with its content, in one step.)
        if (settingsFile.getParentDirectory().createDirectory())
            writeFile();

        return;
    }

    // Until it has been read: a file we cannot read may still hold what the user saved.
    unreadableFile = true;

    if (file.fd < 0 || ::fstat (file.fd, &info) != 0)
        return;

    // A folder of that name stays, and saves say why they cannot replace it.
    if (S_ISDIR (info.st_mode))
    {
        unreadableFile = false;
        return;
    }

    // Nor is a FIFO or a device read, nor a file far larger than any settings.
    if (! S_ISREG (info.st_mode) || info.st_size > maxSettingsFileSize)
        return;

    juce::MemoryBlock data;

    if (readUpTo (file.fd, maxSettingsFileSize, data, "too large").failed())
        return;

    // An empty file holds nothing to keep (a writer killed between making it and filling it):
    // it is treated as no file at all.
    if (data.isEmpty())
    {
        unreadableFile = false;
        writeFile();
        return;
    }

    auto loaded = TreeReader (data.getData(), data.getSize()).readTree();

    if (loaded.isValid() && loaded.hasType (treeType))
    {
        const juce::ScopedWriteLock sl (lock);
        tree = loaded;
        unreadableFile = false;
    }
}

juce::Result Preferences::saveToDisk()
{
    // A folder of that name, a file that may not be written: the writer says why.
    if (! settingsFile.exists())
        return juce::Result::fail ("the file does not exist");

    return writeFile();
}

juce::Result Preferences::writeFile()
{
    juce::MemoryOutputStream content;

    {
        const juce::ScopedReadLock sl (lock);
        tree.writeToStream (content);
    }

    // A temporary file beside the old one, renamed over it in one step: a save cut short (a
    // crash, a full disk) leaves the old file as it was, two instances saving at once leave one
    // whole file, and a reader always meets the old file or the new one. Through a symbolic link,
    // the file it leads to is replaced only where it lies in the settings folder or holds settings.
    AtomicFileWriter::Kind settings;
    settings.name = "settings file";
    settings.folder = settingsFile.getParentDirectory();
    settings.folderName = "the settings folder";
    settings.maxSize = maxSettingsFileSize;
    settings.holds = [this] (const void* data, size_t size)
    {
        const auto stored = TreeReader (data, size).readTree();
        return stored.isValid() && stored.hasType (treeType);
    };

    const auto written = AtomicFileWriter::write (settingsFile, content.getData(), content.getDataSize(), settings);

    if (written.failed())
        return written;

    unreadableFile = false;
    return juce::Result::ok();
}

juce::Result Preferences::storeChild (const juce::ValueTree& child, FileWrite write)
{
    if (! child.isValid())
        return juce::Result::ok();

    {
        const juce::ScopedValueSetter<bool> held (writesHeld, true);

        for (auto old = tree.getChildWithName (child.getType()); old.isValid(); old = tree.getChildWithName (child.getType()))
            tree.removeChild (old, nullptr);

        tree.appendChild (child, nullptr);
    }

    if (write == FileWrite::unlessUnreadableFile && unreadableFile)
        return juce::Result::ok();

    return saveToDisk();
}

void Preferences::saveChange()
{
    if (! writesHeld)
        saveToDisk();
}

void Preferences::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { saveChange(); }
void Preferences::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { saveChange(); }
void Preferences::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { saveChange(); }
void Preferences::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { saveChange(); }
