#include "PresetLibraryScan.h"
#include "PlatformPaths.h"

#include "AtomicFileWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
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

    std::uint64_t names = 0;
    bool cut = false;

    while (const auto* entry = ::readdir (folder))
    {
        // A folder of more names than a whole walk may read is read as far as that.
        if (names == maxEntries)
        {
            cut = true;
            break;
        }

        ++names;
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
    listing.names = names;
    listing.cut = cut;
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

    // One step of the walk: a folder to enter, or a link to look at.
    struct Step
    {
        std::string path;
        bool throughLink; // the folder was reached through a link, or the link lies in such a one
        int depth;        // of the folder, or of the folder that holds the link
        Item* link;       // the link to look at; nullptr for a folder
    };

    // The steps left in one category (the top folder or link below the library), among the real
    // folders and among those that links lead to, and the looks it took so far.
    struct Category
    {
        std::string name;
        std::deque<Step> real, linked;
        std::uint64_t looks = 0;
        bool waiting = false;
    };

    struct Visit
    {
        const Listing* listing;
        std::string path;
        size_t category; // index into categories; 0 for the root category
    };

    std::deque<Category> categories (1); // stays where it is as categories are added
    std::set<std::pair<std::uint64_t, size_t>> turns; // looks taken and index of each waiting category
    std::vector<Visit> visits;
    std::vector<std::uint64_t> signature;
    std::set<FolderId> entered;
    std::uint64_t looks = 0, namesRead = 0;
    bool throughLinks = false;
    cutShort = false;

    const auto stepsOf = [&] (Category& category) -> std::deque<Step>& { return throughLinks ? category.linked : category.real; };

    const auto wait = [&] (size_t index)
    {
        auto& category = categories[index];

        if (! category.waiting && ! stepsOf (category).empty())
        {
            category.waiting = true;
            turns.insert ({ category.looks, index });
        }
    };

    // Beyond its bounds the walk stops: what it found so far is the result.
    const auto mayLook = [&]
    {
        if (looks < maxFoldersAndLinks && namesRead < maxEntries)
            return true;

        cutShort = true;
        return false;
    };

    // A folder deeper than the bound is not entered.
    const auto mayEnter = [&] (int depth)
    {
        cutShort = cutShort || depth > maxDepth;
        return depth <= maxDepth;
    };

    // Real folders first, then the folders that links lead to, so that each folder is claimed by
    // the category that really holds it. Within each, the next step is taken in the category
    // that took the fewest looks so far (breadth first within it): a category that leads far
    // (a link to /) cannot use up the bounds before the others have had their share.
    categories[0].real.push_back ({ rootPath, false, 0, nullptr });
    wait (0);

    for (;;)
    {
        if (turns.empty())
        {
            if (throughLinks)
                break;

            throughLinks = true;

            for (size_t index = 0; index < categories.size(); ++index)
            {
                categories[index].looks = 0;
                wait (index);
            }

            continue;
        }

        const auto index = turns.begin()->second;
        turns.erase (turns.begin());
        auto& category = categories[index];
        category.waiting = false;
        auto step = std::move (stepsOf (category).front());
        stepsOf (category).pop_front();

        if (step.link != nullptr)
        {
            // What a link leads to may change without its folder changing: looked at again in
            // every rescan.
            if (! mayLook())
                break;

            ++looks;
            ++category.looks;
            ++calls.stats;
            struct stat info;

            if (::stat (step.path.c_str(), &info) == 0)
            {
                if (S_ISDIR (info.st_mode))
                {
                    step.link->target = Target::folder;

                    if (mayEnter (step.depth + 1))
                        category.linked.push_back ({ step.path, true, step.depth + 1, nullptr });
                }
                else if (S_ISREG (info.st_mode) && hasExtension (step.link->name, extension))
                {
                    step.link->target = Target::preset;
                }
            }

            signature.push_back ((std::uint64_t) step.link->target);
            wait (index);
            continue;
        }

        reaching (step.path);

        struct stat folderInfo;
        ++calls.stats;

        // A folder reached again in this rescan is not listed again: a new listing would take the
        // place of the items walked at the first reach.
        if (::stat (step.path.c_str(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode)
            || entered.count ({ (std::uint64_t) folderInfo.st_dev, (std::uint64_t) folderInfo.st_ino }) != 0)
        {
            wait (index);
            continue;
        }

        if (! mayLook())
            break;

        // The folder listed, or that could not be, is entered: the one that the path leads to
        // when it is listed, if another by then.
        FolderId id { (std::uint64_t) folderInfo.st_dev, (std::uint64_t) folderInfo.st_ino };
        auto* listing = listingOf (step.path, id, modificationTime (folderInfo), entered);
        entered.insert (id);
        ++looks;
        ++category.looks;

        if (listing == nullptr)
        {
            wait (index);
            continue;
        }

        namesRead += listing->names;
        cutShort = cutShort || listing->cut;

        const bool isRoot = visits.empty();
        visits.push_back ({ listing, step.path, index });
        signature.insert (signature.end(), { id.first, id.second, listing->version, (std::uint64_t) index });

        for (auto& item : listing->items)
        {
            const auto path = step.path + "/" + item.name;

            // Each folder and link at the top is a category of its own.
            if (isRoot && (item.kind == Kind::folder || item.kind == Kind::link))
                categories.push_back ({ item.name, {}, {}, 0, false });

            auto& steps = isRoot ? categories.back() : category;
            auto& queue = step.throughLink ? steps.linked : steps.real;

            if (item.kind == Kind::folder)
            {
                if (mayEnter (step.depth + 1))
                    queue.push_back ({ path, step.throughLink, step.depth + 1, nullptr });
            }
            else if (item.kind == Kind::link)
            {
                item.target = Target::nothing; // until it is looked at in this rescan
                queue.push_back ({ path, step.throughLink, step.depth, &item });
            }
            else if (item.kind == Kind::temporary && ! step.throughLink)
            {
                // Its lstat and stat; a removal changes the folder, which is then listed again.
                calls.stats += 2;
                AtomicFileWriter::removeIfStale (fileAt (path));
            }
        }

        if (! isRoot)
            wait (index);
        else
            for (size_t waiting = 0; waiting < categories.size(); ++waiting)
                wait (waiting);
    }

    const bool changed = ! scannedOnce || signature != lastSignature;

    if (changed)
    {
        std::vector<juce::Identifier> names (categories.size());
        names[0] = rootCategory;
        presets.clear();

        for (const auto& visit : visits)
        {
            auto& category = names[visit.category];

            if (category.isNull())
                category = juce::String::fromUTF8 (categories[visit.category].name.c_str(), (int) categories[visit.category].name.size());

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
