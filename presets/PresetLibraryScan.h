#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

/**
    The walk of the preset library: every preset file below the library folder with its category,
    kept current at a cost that grows with what changed, not with how many presets there are.

    Presets: regular files, or links to regular files, whose names end in the extension, hidden or
    not. A FIFO or a device named like a preset is none. The category is the top folder below the
    library that holds the file; a file directly in the library is in the root category.

    Names: an entry whose name is not valid UTF-8 (a Latin-1 name unzipped from another system) is
    passed over before any text is made of it: it is neither listed nor touched.

    Folders: each real folder is entered once, by device and inode, whatever links lead to it,
    and listed at most once a rescan, when it is entered: its presets are those of the listing
    walked, whatever changes in it before another link leads there again. A folder's identity,
    time and entries come from one open descriptor: a folder exchanged for another between the
    walk's look at its path and its listing is listed as the folder it is.

    Order: the walk goes through the real folders below the library first, then through the
    folders that links lead to, so that a preset is listed under the category folder that really
    holds it and folders that link to each other end the walk. In each of the two it goes breadth
    first within each category, and takes each step (a folder to enter, a link to look at) in the
    category that has taken the fewest steps so far, so that a category that leads far (a link
    to /, or to a home folder) cannot use up the bounds before the others have had their share.

    Bounds: a walk goes only so far (see maxFoldersAndLinks); beyond that it is cut short, and
    the presets that it found are the result.

    Temporary files: one named in the exact form of the atomic writer's temporary files, left
    behind by a save that never finished, is removed once stale, only in folders reached without
    passing through a link (never in a folder outside the library that a category links to).

    Cost: the listing of each folder is kept with the folder's modification time. A rescan looks
    at each folder and each link once and lists again only those whose time changed, or whose listing was taken
    so soon after their last change that a change in the same timestamp tick could hide. A listing
    that finds what the last one found is no change. When no listing changed, neither does the
    result, and it is not rebuilt.

    Not thread-safe: its owner runs one rescan at a time.
*/
class PresetLibraryScan
{
public:
    struct Entry
    {
        juce::File file;
        juce::Identifier category;
    };

    PresetLibraryScan (const juce::File& libraryFolder, const juce::String& extension, const juce::Identifier& rootCategory);
    virtual ~PresetLibraryScan();

    /** Walks the library again; true when the presets found differ from those of the last
        rescan (always true the first time). */
    bool rescan();

    /** The presets of the last rescan, in walk order (within a category, breadth first and real
        folders before those that links lead to; each folder's entries in byte order of their
        names). */
    const std::vector<Entry>& getPresets() const noexcept { return presets; }

    /** Whether the last rescan was cut short at the bounds below: presets beyond them are not
        listed. */
    bool wasCutShort() const noexcept { return cutShort; }

    /** How far one walk goes. It enters folders and looks at links, at most maxFoldersAndLinks
        of them together, reads at most maxEntries names (and at most that many of any one
        folder) and goes at most maxDepth folders below the library folder. Beyond the first two
        bounds it stops; below the depth it goes no deeper.

        Room: a library of 50,000 presets in 100 folders takes a fifteenth of the folders and a
        quarter of the names, and a category that links to another disk counts its folders as
        any other. Cost: an idle rescan looks once at each folder entered and each link, so
        however far a link leads (a link to / leads to the whole machine), it makes about 1,500
        calls. maxDepth folders named at the file system's limit (255 bytes) fill a path of the
        system's limit (4,096). */
    static constexpr std::uint64_t maxFoldersAndLinks = 1'500, maxEntries = 200'000;
    static constexpr int maxDepth = 16;

    /** File-system calls made by the rescans so far: stat/lstat, folder openings and entries read. */
    struct Calls
    {
        std::uint64_t stats = 0, listings = 0, entries = 0;
    };

    Calls getCalls() const noexcept { return calls; }


    /** How long after its last change a folder's listing is trusted to be complete: longer than
        the coarsest timestamp tick of the file systems a library lives on. */
    static constexpr std::int64_t settleNanoseconds = 2'000'000'000;

protected:
    /** Called as the walk comes to each folder on its way (by the path it took there), before it
        looks at the folder. Does nothing here: tests change the library at that moment, part
        way through a rescan. */
    virtual void reaching (const std::string& folderPath);

    /** Called when the walk has looked at a folder and is about to list it, before it opens it.
        Does nothing here: tests change the library between the two. */
    virtual void aboutToList (const std::string& folderPath);

private:
    enum class Kind : std::uint8_t { preset, folder, link, temporary };

    /** What a link led to when the last rescan looked at it; nothing when that rescan was cut
        short before it. */
    enum class Target : std::uint8_t { nothing, preset, folder };

    struct Item
    {
        std::string name;
        Kind kind;
        Target target = Target::nothing; // for a link, looked at again in each rescan
    };

    /** What a folder held when it was listed, and when that was. */
    struct Listing
    {
        std::int64_t modified = 0;  // the folder's modification time, ns
        bool settled = false;       // listed long enough after that time to be trusted
        std::uint64_t version = 0;  // new whenever the entries differ: goes into the signature of a rescan
        std::uint64_t usedInPass = 0;
        std::uint64_t names = 0;    // names read, also those passed over
        bool cut = false;           // the folder held more names than were read
        std::vector<Item> items;
    };

    using FolderId = std::pair<std::uint64_t, std::uint64_t>; // device, inode

    /** The listing of the folder that the path leads to, looked at with the identity and time
        given; taken again when the folder changed since. A new listing is taken of the folder
        that the path leads to when it is opened, whose identity is put into `id` (another one
        when the path led to another folder by then). nullptr when it cannot be read, or the path
        led to a folder already entered. */
    Listing* listingOf (const std::string& path, FolderId& id, std::int64_t modified, const std::set<FolderId>& entered);

    /** Lists the folder open on the descriptor (which it closes) into the listing. */
    Listing* list (int descriptor, const struct stat& info, Listing& listing);

    const std::string rootPath;
    const std::string extension;
    const juce::Identifier rootCategory;

    std::map<FolderId, Listing> listings;
    std::vector<std::uint64_t> lastSignature;
    std::vector<Entry> presets;
    std::uint64_t pass = 0, nextVersion = 0;
    bool scannedOnce = false, cutShort = false;
    Calls calls;

    JUCE_DECLARE_NON_COPYABLE (PresetLibraryScan)
};
