#include "PresetLibraryScan.h"
#include "PlatformPaths.h"

#include "AtomicFileWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#if ! JUCE_WINDOWS
 #include <ctime>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
bool hasExtension (const std::string& name, const std::string& extension)
{
    if (name.size() < extension.size())
        return false;

   #if JUCE_MAC
    // Names on macOS compare ignoring case, as JUCE's wildcards do there.
    return std::equal (extension.begin(), extension.end(), name.end() - (std::ptrdiff_t) extension.size(),
                       [] (char a, char b) { return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) a)
                                                    == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) b); });
   #else
    return name.compare (name.size() - extension.size(), extension.size(), extension) == 0;
   #endif
}

juce::File fileAt (const std::string& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
}

#if ! JUCE_WINDOWS
std::int64_t modificationTime (const struct stat& info)
{
   #if JUCE_MAC
    const auto& time = info.st_mtimespec;
   #else
    const auto& time = info.st_mtim;
   #endif
    return (std::int64_t) time.tv_sec * 1'000'000'000 + (std::int64_t) time.tv_nsec;
}
#endif
} // namespace

//==============================================================================
//==============================================================================
PresetLibraryScan::PresetLibraryScan (const juce::File& libraryFolder, const juce::String& ext, const juce::Identifier& root)
    : rootPath (libraryFolder.getFullPathName().toStdString()),
      extension (ext.toStdString()),
      rootCategory (root)
{
}

PresetLibraryScan::~PresetLibraryScan() = default;

void PresetLibraryScan::reaching (const std::string&) {}
void PresetLibraryScan::aboutToList (const std::string&) {}

#if JUCE_WINDOWS
// No links or inodes to mind here: JUCE's walk, with no cache.
bool PresetLibraryScan::rescan()
{
    presets.clear();
    const juce::File root (juce::String (rootPath));

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*" + juce::String (extension), juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        const auto top = file.getRelativePathFrom (root).upToFirstOccurrenceOf ("\\", false, false);
        presets.push_back ({ file, top == file.getFileName() ? rootCategory : juce::Identifier (top) });
    }

    return true;
}

#else
PresetLibraryScan::Listing* PresetLibraryScan::list (int descriptor, const struct stat& info, Listing& listing)
{
    std::vector<Item> items;

    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    auto* folder = ::fdopendir (descriptor);

    if (folder == nullptr)
    {
        ::close (descriptor);
        listing.version = 0;
        listing.items.clear();
        return nullptr;
    }

    while (const auto* entry = ::readdir (folder))
    {
        ++calls.entries;
        const char* name = entry->d_name;

        // Nothing is made of a name that is not UTF-8: JUCE's text would be built from it.
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || ! PlatformPaths::isValidUtf8 (name))
            continue;

        auto type = entry->d_type;

        if (type == DT_UNKNOWN)
        {
            struct stat entryInfo;
            ++calls.stats;

            if (::fstatat (descriptor, name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0)
                continue;

            type = S_ISDIR (entryInfo.st_mode) ? DT_DIR : S_ISLNK (entryInfo.st_mode) ? DT_LNK : S_ISREG (entryInfo.st_mode) ? DT_REG : DT_UNKNOWN;
        }

        const std::string text (name);

        if (type == DT_DIR)
            items.push_back ({ text, Kind::folder });
        else if (type == DT_LNK)
            items.push_back ({ text, Kind::link });
        else if (type == DT_REG && hasExtension (text, extension))
            items.push_back ({ text, Kind::preset });
        else if (type == DT_REG && AtomicFileWriter::isTemporaryName (name))
            items.push_back ({ text, Kind::temporary });
    }

    ::closedir (folder);

    std::sort (items.begin(), items.end(), [] (const Item& a, const Item& b) { return a.name < b.name; });

    // A change made in the same timestamp tick as this listing leaves the time as it is: only a
    // listing taken well after the last change is trusted until the time moves.
    listing.modified = modificationTime (info);
    listing.settled = (std::int64_t) now.tv_sec * 1'000'000'000 + now.tv_nsec - listing.modified >= settleNanoseconds;

    // A listing that finds what the last one found is no change: a folder listed again until its
    // time settles leaves the result as it is.
    const auto sameEntry = [] (const Item& a, const Item& b) { return a.name == b.name && a.kind == b.kind; };

    if (listing.version == 0 || ! std::equal (items.begin(), items.end(), listing.items.begin(), listing.items.end(), sameEntry))
    {
        listing.items = std::move (items);
        listing.version = ++nextVersion;
    }

    return &listing;
}

PresetLibraryScan::Listing* PresetLibraryScan::listingOf (const std::string& path, FolderId& id, std::int64_t modified,
                                                          const std::set<FolderId>& entered)
{
    // A listing taken of this folder long enough after its last change holds while its time stays.
    if (const auto known = listings.find (id);
        known != listings.end() && known->second.version != 0 && known->second.settled && known->second.modified == modified)
    {
        known->second.usedInPass = pass;
        return &known->second;
    }

    aboutToList (path);

    // The folder, its time and its entries all come from one descriptor: the path may lead to
    // another folder by now (two folders exchanged), and that folder's listing is then what it
    // holds, kept under its own identity.
    ++calls.listings;
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return nullptr;

    struct stat info;
    ++calls.stats;

    if (::fstat (descriptor, &info) == 0 && S_ISDIR (info.st_mode))
        id = { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino };
    else
        info.st_mode = 0;

    if (! S_ISDIR (info.st_mode) || entered.count (id) != 0)
    {
        ::close (descriptor);
        return nullptr;
    }

    auto& listing = listings[id];
    listing.usedInPass = pass;
    return list (descriptor, info, listing);
}

bool PresetLibraryScan::rescan()
{
    ++pass;

    struct Pending
    {
        std::string path;
        int category; // index into categoryNames; -1 for the root category
        bool throughLink;
    };

    struct Visit
    {
        const Listing* listing;
        std::string path;
        int category;
    };

    std::deque<Pending> real, linked;
    std::vector<Visit> visits;
    std::vector<std::string> categoryNames;
    std::vector<std::uint64_t> signature;
    std::set<FolderId> entered;

    // Real folders first, breadth first, then the folders that links lead to, so that each
    // folder is claimed by the category that really holds it.
    real.push_back ({ rootPath, -1, false });

    while (! real.empty() || ! linked.empty())
    {
        auto& queue = real.empty() ? linked : real;
        const auto next = std::move (queue.front());
        queue.pop_front();
        reaching (next.path);

        struct stat folderInfo;
        ++calls.stats;

        if (::stat (next.path.c_str(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode))
            continue;

        // A folder reached again in this rescan is not listed again: a new listing would take the
        // place of the items walked at the first reach.
        FolderId id { (std::uint64_t) folderInfo.st_dev, (std::uint64_t) folderInfo.st_ino };

        if (entered.count (id) != 0)
            continue;

        // The folder listed, or that could not be, is entered: the one that the path leads to
        // when it is listed, if another by then.
        auto* listing = listingOf (next.path, id, modificationTime (folderInfo), entered);
        entered.insert (id);

        if (listing == nullptr)
            continue;

        const bool isRoot = visits.empty();
        visits.push_back ({ listing, next.path, next.category });
        signature.insert (signature.end(), { id.first, id.second, listing->version, (std::uint64_t) (next.category + 1) });

        for (auto& item : listing->items)
        {
            const auto path = next.path + "/" + item.name;
            const auto category = [&]
            {
                if (! isRoot)
                    return next.category;

                categoryNames.push_back (item.name);
                return (int) categoryNames.size() - 1;
            };

            if (item.kind == Kind::folder)
            {
                (next.throughLink ? linked : real).push_back ({ path, category(), next.throughLink });
            }
            else if (item.kind == Kind::link)
            {
                // What a link leads to may change without its folder changing: looked at again
                // in every rescan.
                struct stat info;
                ++calls.stats;
                item.target = Target::nothing;

                if (::stat (path.c_str(), &info) == 0)
                {
                    if (S_ISDIR (info.st_mode))
                    {
                        item.target = Target::folder;
                        linked.push_back ({ path, category(), true });
                    }
                    else if (S_ISREG (info.st_mode) && hasExtension (item.name, extension))
                    {
                        item.target = Target::preset;
                    }
                }

                signature.push_back ((std::uint64_t) item.target);
            }
            else if (item.kind == Kind::temporary && ! next.throughLink)
            {
                // Its lstat and stat; a removal changes the folder, which is then listed again.
                calls.stats += 2;
                AtomicFileWriter::removeIfStale (fileAt (path));
            }
        }
    }

    const bool changed = ! scannedOnce || signature != lastSignature;

    if (changed)
    {
        std::vector<juce::Identifier> categories;

        for (const auto& name : categoryNames)
            categories.push_back (juce::String::fromUTF8 (name.c_str(), (int) name.size()));

        presets.clear();

        for (const auto& visit : visits)
        {
            const auto category = visit.category < 0 ? rootCategory : categories[(size_t) visit.category];

            for (const auto& item : visit.listing->items)
            {
                if (item.kind == Kind::preset || (item.kind == Kind::link && item.target == Target::preset))
                    presets.push_back ({ fileAt (visit.path + "/" + item.name), category });
            }
        }

        lastSignature = std::move (signature);
        scannedOnce = true;
    }

    // Folders no longer reached are forgotten.
    for (auto it = listings.begin(); it != listings.end();)
        it = it->second.usedInPass == pass ? std::next (it) : listings.erase (it);

    return changed;
}
#endif
