// The walk of the preset library: names from other systems, folders that link to each other,
// files that look like temporary files, and rescans that pick up every change.
#include "PresetLibraryScan.h"
#include "PresetTestHelpers.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PresetTest;

namespace
{
/** Paths as bytes: no juce::String is made of a name that is not UTF-8. */
std::string rawPath (const juce::File& folder, const std::string& relative)
{
    return folder.getFullPathName().toStdString() + "/" + relative;
}

/** Sets the modification time of a file or folder (not of a link's target). */
void setModified (const std::string& path, juce::Time time)
{
    const struct timespec times[2] = { { time.toMilliseconds() / 1000, 0 }, { time.toMilliseconds() / 1000, 0 } };
    EXPECT_EQ (::utimensat (AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void writeRaw (const std::string& path, juce::Time modified = juce::Time::getCurrentTime())
{
    const auto blob = makeBlob (0.5f);
    const auto descriptor = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE (descriptor, 0) << path;
    EXPECT_EQ (::write (descriptor, blob.getData(), blob.getSize()), (ssize_t) blob.getSize());
    ::close (descriptor);
    setModified (path, modified);
}

/** Removes the files whose names are not UTF-8 at the end of a test: JUCE's own walks (the
    clearing of the data folder) must never meet them. */
struct NamesNotUtf8
{
    ~NamesNotUtf8()
    {
        for (const auto& path : paths)
            ::unlink (path.c_str());
    }

    void write (const std::string& path, juce::Time modified = juce::Time::getCurrentTime())
    {
        paths.push_back (path);
        writeRaw (path, modified);
    }

    std::vector<std::string> paths;
};

bool existsRaw (const std::string& path)
{
    struct stat info;
    return ::lstat (path.c_str(), &info) == 0;
}

void link (const std::string& target, const std::string& path)
{
    ASSERT_EQ (::symlink (target.c_str(), path.c_str()), 0) << path;
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

juce::StringArray allPresets (const PresetManager& manager)
{
    return sorted (describe (manager.getPresetsInCategory (PresetManager::AllCat)));
}

struct Name
{
    std::string bytes; // without the extension
    bool listed;
};

/** Names a library meets: from other systems (not UTF-8), typed with control characters, at
    the file system's limit, hidden, or like the temporary files of earlier builds. */
std::vector<Name> libraryNames()
{
    std::vector<Name> names {
        { "D\xe9j\xe0 Vu Pad (Analog Strings Ensemble, Wide Stereo Version)", false }, // Latin-1
        { "Price \x80 Lead", false },                                                   // Windows-1252
        { std::string (60, '\x80'), false },
        { "Gr\xfcn Bus", false },
        { "Over\xc0\xaflong", false },        // an overlong '/'
        { "Surrogate \xed\xa0\x80", false },
        { "Beyond \xf4\x90\x80\x80", false }, // above U+10FFFF
        { "Cut \xe2\x82", false },
        { "Gr\xc3\xbcn Bus \xf0\x9f\x8e\xb9", true },
        { std::string (250, 'a'), true },     // 255 bytes with the extension
        { ".Snare_temp3", true },
        { ".Kick_temp2", true },
        { ".Bass_tempface", true },
        { ".A_temp1f2e3d", true },
    };

    std::string twoByteLetters;

    for (int i = 0; i < 125; ++i)
        twoByteLetters += "\xc3\xa9";

    names.push_back ({ twoByteLetters, true });

    for (char c = 1; c < 32; ++c)
        names.push_back ({ std::string ("Ctl") + c + "x", true });

    return names;
}

/** "User/<name>" of each name that lists. */
juce::StringArray listedNames (const std::vector<Name>& names, const char* category = "User")
{
    juce::StringArray result;

    for (const auto& name : names)
        if (name.listed)
            result.add (juce::String (category) + "/" + juce::String::fromUTF8 (name.bytes.c_str(), (int) name.bytes.size()));

    return sorted (result);
}

/** Runs the function on a thread of its own; false when it has not returned in a minute (the
    thread is then left to run on, with what it uses). */
bool finishesInTime (std::function<void()> function)
{
    auto task = std::make_shared<std::packaged_task<void()>> (std::move (function));
    auto done = task->get_future();
    std::thread ([task] { (*task)(); }).detach();
    return done.wait_for (std::chrono::minutes (1)) == std::future_status::ready;
}

/** The walk, with the library changed once on its way: as it comes to the folder path `at`, or
    (beforeListing) as it is about to list that folder, after it looked at it. */
struct ScanChangedOnTheWay : PresetLibraryScan
{
    using PresetLibraryScan::PresetLibraryScan;

    void reaching (const std::string& folderPath) override
    {
        if (! beforeListing)
            changeAt (folderPath);
    }

    void aboutToList (const std::string& folderPath) override
    {
        if (beforeListing)
            changeAt (folderPath);
    }

    void changeAt (const std::string& folderPath)
    {
        if (change && folderPath == at)
            std::exchange (change, nullptr)();
    }

    std::string at;
    std::function<void()> change;
    bool beforeListing = false;
};

/** The path below the library of each preset of the last rescan, in byte order. */
std::vector<std::string> filesOf (const PresetLibraryScan& scan, const juce::File& folder)
{
    std::vector<std::string> paths;
    const auto prefix = folder.getFullPathName().toStdString() + "/";

    for (const auto& entry : scan.getPresets())
    {
        const auto path = entry.file.getFullPathName().toStdString();
        paths.push_back (path.rfind (prefix, 0) == 0 ? path.substr (prefix.size()) : path);
    }

    std::sort (paths.begin(), paths.end());
    return paths;
}

/** "Category/Name" of each preset of the last rescan. */
juce::StringArray presetsOf (const PresetLibraryScan& scan)
{
    juce::StringArray names;

    for (const auto& entry : scan.getPresets())
        names.add (entry.category.toString() + "/" + entry.file.getFileNameWithoutExtension());

    return sorted (names);
}
/** An empty file: a preset, as far as the walk goes. */
void touch (const std::string& path)
{
    const auto descriptor = ::open (path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (descriptor, 0) << path;
    ::close (descriptor);
}

void makeFolder (const std::string& path)
{
    ASSERT_EQ (::mkdir (path.c_str(), 0755), 0) << path;
}

/** Names of the form prefix + number, as many as asked, in the order of their numbers. */
std::string numbered (const char* prefix, size_t number)
{
    return prefix + std::to_string (1'000'000 + number).substr (1);
}

/** Empty preset files in a folder, removed again by name when the test ends: JUCE's clearing of
    the data folder would make a File of each. Made and removed by names relative to the folder,
    which is quicker by many. */
struct ManyFiles
{
    ManyFiles (const std::string& folderPath, size_t count)
        : folder (::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), number (count)
    {
        EXPECT_GE (folder, 0) << folderPath;

        for (size_t i = 0; i < number; ++i)
        {
            const auto descriptor = ::openat (folder, name (i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            EXPECT_GE (descriptor, 0) << folderPath << "/" << name (i);
            ::close (descriptor);
        }
    }

    ~ManyFiles()
    {
        for (size_t i = 0; i < number; ++i)
            ::unlinkat (folder, name (i).c_str(), 0);

        ::close (folder);
    }

    static std::string name (size_t i) { return numbered ("n", i) + ".zubo"; }

    const int folder;
    const size_t number;
};

/** The number of folders in a path below the library. */
int depthOf (const std::string& relativePath)
{
    return (int) std::count (relativePath.begin(), relativePath.end(), '/');
}

/** A part of the library: the paths below it that begin so, and how many presets it holds. */
struct Part
{
    std::string prefix;
    size_t presets;
};

/** What the last rescan found, as a user would tell it: whether it was cut short, and for each
    part whether all, some or none of its presets were listed, and how deep the deepest lies. */
std::string found (const PresetLibraryScan& scan, const juce::File& folder, const std::vector<Part>& parts)
{
    const auto files = filesOf (scan, folder);
    std::string text = scan.wasCutShort() ? "cut short" : "in full";

    for (const auto& part : parts)
    {
        size_t listed = 0;
        int deepest = 0;

        for (const auto& path : files)
        {
            if (path.rfind (part.prefix, 0) == 0)
            {
                ++listed;
                deepest = std::max (deepest, depthOf (path));
            }
        }

        text += "; " + part.prefix + (listed == part.presets ? " all" : listed == 0 ? " none" : " some")
              + " at depth " + std::to_string (deepest);
    }

    return text;
}

/** As many folders as the walk may enter and more, each holding a preset; gives their number. */
size_t makeWideTree (const std::string& tree)
{
    const auto wide = PresetLibraryScan::maxFoldersAndLinks + 100;

    for (size_t i = 0; i < wide; ++i)
    {
        makeFolder (tree + "/" + numbered ("w", i));
        touch (tree + "/" + numbered ("w", i) + "/" + numbered ("p", i) + ".zubo");
    }

    return wide;
}
} // namespace

// Names that are not UTF-8 are neither listed nor touched, in the first scan and in rescans;
// every other name lists, whatever its characters.
TEST (PresetLibraryScan, NamesFromOtherSystemsArePassedOverAndEveryOtherNameLists)
{
    const auto folder = freshPresetFolder();
    const auto names = libraryNames();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    ASSERT_TRUE (folder.getChildFile ("User").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Pads").createDirectory());

    NamesNotUtf8 files;

    for (const auto& name : names)
        files.write (rawPath (folder, "User/" + name.bytes + extension.toStdString()), old);

    Rig rig (folder);
    auto& manager = *rig.manager;
    EXPECT_EQ (allPresets (manager), listedNames (names));

    // The same names arriving later, in a category of their own.
    for (const auto& name : names)
        files.write (rawPath (folder, "Pads/" + name.bytes + extension.toStdString()), old);

    manager.rescanAndUpdate();
    auto expected = listedNames (names);
    expected.addArray (listedNames (names, "Pads"));
    EXPECT_EQ (allPresets (manager), sorted (expected));

    // Once round the library by steps: every listed preset loads and becomes current.
    juce::StringArray visited;

    for (int step = 0; step < expected.size(); ++step)
    {
        manager.incrementPreset (true);
        visited.addIfNotAlreadyThere (describe (manager.getCurrentPreset()));
    }

    EXPECT_EQ (sorted (visited), sorted (expected));

    for (const auto& name : names)
        for (const auto* category : { "User/", "Pads/" })
            EXPECT_TRUE (existsRaw (rawPath (folder, category + name.bytes + extension.toStdString()))) << category << name.bytes;
}

// A file that is not UTF-8 dropped into the library while the scanner thread rescans it.
TEST (PresetLibraryScan, ANameFromAnotherSystemDroppedInWhileTheScannerRunsIsPassedOver)
{
    const auto folder = freshPresetFolder();
    writePreset (folder, "User/Before.zubo");
    Rig rig (folder, true);
    auto& manager = *rig.manager;

    NamesNotUtf8 files;

    for (const auto& name : libraryNames())
        if (! name.listed)
            files.write (rawPath (folder, "User/" + name.bytes + extension.toStdString()));

    writePreset (folder, "User/After.zubo");

    // The rescan that finds the last file has read the names written before it.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return manager.getPresetsInCategory ("User").size() >= 2; }));
    EXPECT_EQ (allPresets (manager), (juce::StringArray { "User/After", "User/Before" }));
}

// Categories that link to each other, links to folders outside the library and to files: each
// real folder is walked once, its presets listed under the category folder that holds it.
TEST (PresetLibraryScan, LinkedAndLoopingCategoryFoldersListOnceUnderTheirOwnCategory)
{
    const auto folder = freshPresetFolder();
    const auto outside = TestSupport::getDataFolder().getChildFile ("Outside");
    const auto vendor = TestSupport::getDataFolder().getChildFile ("Vendor Pack");

    for (const auto* path : { "Bass/Sub.zubo", "Bass/Deep/Low.zubo", "Drums/Kick.zubo", "Keys/Rhodes.zubo" })
        writePreset (folder, path);

    ASSERT_TRUE (folder.getChildFile ("User").createDirectory());

    writePreset (outside, "Far.zubo");
    writePreset (vendor, "Pads/Air.zubo");

    const auto root = folder.getFullPathName().toStdString();

    for (const auto* category : { "Bass", "Drums", "Keys" })
        for (const auto* other : { "Bass", "Drums", "Keys" })
            if (std::strcmp (category, other) != 0)
                link (std::string ("../") + other, root + "/" + category + "/" + other);

    link (".", root + "/Bass/Deep/Self");
    link ("..", root + "/Drums/Up");
    link (outside.getFullPathName().toStdString(), root + "/Keys/Outside");
    link (vendor.getFullPathName().toStdString(), root + "/Vendor");
    link ("Bass/Deep", root + "/Deep Link");          // a category that another one holds
    link ("../Drums/Kick.zubo", root + "/User/Kick Link.zubo");
    link ("Missing.zubo", root + "/User/Dangling.zubo");
    ASSERT_EQ (::mkfifo ((root + "/User/Fifo.zubo").c_str(), 0644), 0);

    auto rig = std::make_shared<std::unique_ptr<Rig>>();
    ASSERT_TRUE (finishesInTime ([rig, folder] { *rig = std::make_unique<Rig> (folder); })) << "the walk did not end";

    auto& manager = *(*rig)->manager;
    const juce::StringArray expected { "Bass/Low", "Bass/Sub", "Drums/Kick", "Keys/Far", "Keys/Rhodes", "User/Kick Link", "Vendor/Air" };
    EXPECT_EQ (allPresets (manager), expected);
    EXPECT_EQ (categoryNames (manager), (juce::StringArray { "User", "Bass", "Drums", "Keys", "Vendor" }));
    EXPECT_EQ (manager.getPresetsInCategory ("Bass")[0].file, folder.getChildFile ("Bass/Deep/Low.zubo"));

    ASSERT_TRUE (finishesInTime ([rig] { (*rig)->manager->rescanAndUpdate(); })) << "the rescan did not end";
    EXPECT_EQ (allPresets (manager), expected);

    // Gone here, on the test's thread: the threads that ran the walks may still hold the pointer.
    rig->reset();
}

// Changes show in the next rescan, also when they come within the same timestamp tick as the
// listing that the rescan before took: the folder's time is put back to what it was, as a file
// system with coarse timestamps leaves it. Hidden names like the temporary files of earlier
// builds are the user's presets.
TEST (PresetLibraryScan, ARescanPicksUpPresetsAddedRenamedAndRemovedInTheSameTick)
{
    const auto folder = freshPresetFolder();
    writePreset (folder, "User/Lead.zubo");
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto root = folder.getFullPathName().toStdString();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::StringArray expected;
    };

    const Step steps[] = {
        { "added", [&] { writeRaw (root + "/User/.Kick_temp2.zubo"); }, { "User/.Kick_temp2", "User/Lead" } },
        { "renamed", [&] { ::rename ((root + "/User/.Kick_temp2.zubo").c_str(), (root + "/User/.Snare_temp3.zubo").c_str()); },
          { "User/.Snare_temp3", "User/Lead" } },
        { "new category", [&] { ::mkdir ((root + "/Drums").c_str(), 0755); writeRaw (root + "/Drums/.Bass_tempface.zubo"); },
          { "Drums/.Bass_tempface", "User/.Snare_temp3", "User/Lead" } },
        { "removed", [&] { ::unlink ((root + "/User/.Snare_temp3.zubo").c_str()); }, { "Drums/.Bass_tempface", "User/Lead" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        // Listed right after a change, as a save or a step rescans.
        EXPECT_EQ (::utimensat (AT_FDCWD, (root + "/User").c_str(), nullptr, 0), 0);
        EXPECT_EQ (::utimensat (AT_FDCWD, root.c_str(), nullptr, 0), 0);
        manager.rescanAndUpdate();

        struct stat user, top;
        ASSERT_EQ (::stat ((root + "/User").c_str(), &user), 0);
        ASSERT_EQ (::stat (root.c_str(), &top), 0);

        step.change();

        const struct timespec userTimes[2] = { user.st_atim, user.st_mtim }, topTimes[2] = { top.st_atim, top.st_mtim };
        EXPECT_EQ (::utimensat (AT_FDCWD, (root + "/User").c_str(), userTimes, 0), 0);
        EXPECT_EQ (::utimensat (AT_FDCWD, root.c_str(), topTimes, 0), 0);

        manager.rescanAndUpdate();
        EXPECT_EQ (allPresets (manager), sorted (step.expected));
    }
}

// Two files of one name in one category: the index holds one of them. When that one goes, the
// other takes its place, though nothing new was added to the library.
TEST (PresetLibraryScan, APresetOfTheSameNameTakesThePlaceOfOneThatGoes)
{
    const auto folder = freshPresetFolder();
    const auto first = writePreset (folder, "Drums/Kick.zubo");
    const auto second = writePreset (folder, "Drums/Older/Kick.zubo");
    Rig rig (folder);
    auto& manager = *rig.manager;
    ASSERT_EQ (manager.getPresetsInCategory ("Drums").getFirst().file, first);

    ASSERT_TRUE (first.deleteFile());

    for (int rescan = 0; rescan < 2; ++rescan)
    {
        manager.rescanAndUpdate();
        const auto drums = manager.getPresetsInCategory ("Drums");
        ASSERT_EQ (drums.size(), 1) << "rescan " << rescan;
        EXPECT_EQ (drums.getFirst().file, second) << "rescan " << rescan;
    }
}

// A folder reached twice in one rescan (through a link to itself) that gains or loses a link
// between the two reaches: the rescan lists its presets from the one listing it walked, and a
// link to a folder never becomes a preset.
TEST (PresetLibraryScan, AFolderChangedBetweenTwoReachesOfOneRescanIsWalkedFromOneListing)
{
    struct Case
    {
        const char* what;
        bool aBefore; // whether Keys/A.zubo is there when the rescan lists Keys
    };

    for (const auto& test : { Case { "a link removed", true }, Case { "a link added", false } })
    {
        SCOPED_TRACE (test.what);
        const auto folder = freshPresetFolder();

        for (const auto* path : { "Bass/Sub.zubo", "Drums/Kick.zubo", "Keys/Rhodes.zubo" })
            writePreset (folder, path);

        const auto keys = rawPath (folder, "Keys");

        // Four links without A: their kinds fill the memory held for them, and a read past them
        // is out of bounds.
        link ("../Bass", keys + "/B.zubo"); // a folder named like a preset
        link ("../Drums", keys + "/Drums");
        link ("../Drums/Kick.zubo", keys + "/Kick Link.zubo");
        link (".", keys + "/self");

        if (test.aBefore)
            link ("../Drums/Kick.zubo", keys + "/A.zubo");

        ScanChangedOnTheWay scan (folder, extension, PresetManager::UserCat);
        scan.rescan();

        // As the walk comes to Keys again through Keys/self, a link comes or goes and the folder's
        // time moves (set, so that it moves even within one timestamp tick).
        scan.at = keys + "/self";
        scan.change = [&]
        {
            if (test.aBefore)
                ::unlink ((keys + "/A.zubo").c_str());
            else
                link ("../Drums/Kick.zubo", keys + "/A.zubo");

            setModified (keys, juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
        };

        scan.rescan();

        juce::StringArray expected { "Bass/Sub", "Drums/Kick", "Keys/Kick Link", "Keys/Rhodes" };

        if (test.aBefore)
            expected.add ("Keys/A");

        EXPECT_EQ (presetsOf (scan).joinIntoString (", "), sorted (expected).joinIntoString (", "));
    }
}

// A folder that changed moments ago is listed again at every rescan until its time settles: a
// listing that finds what the last one found is no change.
TEST (PresetLibraryScan, ARecentlyChangedFolderListedAgainWithTheSameEntriesIsNoChange)
{
    const auto folder = freshPresetFolder();
    writePreset (folder, "User/Lead.zubo");
    writePreset (folder, "Drums/Kick.zubo");

    // A time ahead of the clock, as a folder unpacked from another machine may have, keeps the
    // folder's listing unsettled however slowly the test runs.
    setModified (rawPath (folder, "User"), juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));

    PresetLibraryScan scan (folder, extension, PresetManager::UserCat);
    scan.rescan();

    for (int rescan = 0; rescan < 3; ++rescan)
        EXPECT_FALSE (scan.rescan()) << "rescan " << rescan;
}

// Two folders with the same modification time (as an archive unpacks them) exchanged after the
// walk looked at one of them and before it lists it, then put back: each rescan lists what was
// on disk when it listed it, and once they are back, what is there now.
TEST (PresetLibraryScan, FoldersExchangedAsTheWalkListsThemAreListedAsTheyAreOnDisk)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
    };

    const Case cases[] = {
        { "two sub-folders of one category", "Cat1/A", "Cat1/B" },
        { "two categories", "Cat1", "Cat2" },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        const auto folder = freshPresetFolder();
        const juce::String first (test.first), second (test.second);
        writePreset (folder, first + "/x.zubo");
        writePreset (folder, second + "/y.zubo");

        const auto firstPath = rawPath (folder, test.first), secondPath = rawPath (folder, test.second);
        const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        const auto exchange = [&]
        {
            EXPECT_EQ (::renameat2 (AT_FDCWD, firstPath.c_str(), AT_FDCWD, secondPath.c_str(), RENAME_EXCHANGE), 0);
            setModified (firstPath, longAgo);
            setModified (secondPath, longAgo);
        };

        setModified (firstPath, longAgo);
        setModified (secondPath, longAgo);

        ScanChangedOnTheWay scan (folder, extension, PresetManager::UserCat);
        scan.beforeListing = true;
        scan.at = firstPath;
        scan.change = exchange;
        scan.rescan();

        const auto exchanged = std::vector<std::string> { (first + "/y.zubo").toStdString(), (second + "/x.zubo").toStdString() };
        EXPECT_EQ (filesOf (scan, folder), exchanged);

        exchange();
        const auto back = std::vector<std::string> { (first + "/x.zubo").toStdString(), (second + "/y.zubo").toStdString() };

        for (int rescan = 0; rescan < 2; ++rescan)
        {
            scan.rescan();
            EXPECT_EQ (filesOf (scan, folder), back) << "rescan " << rescan;
        }
    }
}

// A category that links to a tree larger than one walk goes (wider, deeper, with more links or
// more names than its bounds), as an unpacked archive's link to / leads to the whole machine,
// or a real folder deeper than the bound: the walk is cut short and says so, the presets it
// found within the bounds stay listed (the library's own in full), and a rescan lists the same.
TEST (PresetLibraryScan, ATreeBeyondTheBoundsOfAWalkIsCutShortAndWhatWasFoundStaysListed)
{
    using Scan = PresetLibraryScan;

    struct Case
    {
        const char* what;
        bool linked; // else the tree is a category folder of the library itself
        std::function<size_t (const std::string& tree)> build; // gives the number of presets in the tree
        int deepest; // the depth of the deepest preset listed from the tree
    };

    std::unique_ptr<ManyFiles> manyNames;

    const auto deepChain = [] (const std::string& tree)
    {
        auto folder = tree;

        for (int level = 0; level < 2 * Scan::maxDepth; ++level)
        {
            touch (folder + "/" + numbered ("level", (size_t) level) + ".zubo");
            makeFolder (folder += "/d");
        }

        return (size_t) (2 * Scan::maxDepth);
    };

    const Case cases[] = {
        { "folders", true, makeWideTree, 2 },
        { "links", true, [] (const std::string& tree)
          {
              const auto links = Scan::maxFoldersAndLinks + 100;
              touch (tree + "/Target.zubo");

              for (size_t i = 0; i < links; ++i)
                  link ("Target.zubo", tree + "/" + numbered ("l", i) + ".zubo");

              return links + 1;
          }, 1 },
        { "names", true, [&] (const std::string& tree)
          {
              manyNames = std::make_unique<ManyFiles> (tree, Scan::maxEntries + 1'000);
              return manyNames->number;
          }, 1 },
        { "depth", true, deepChain, Scan::maxDepth },
        { "depth of the library's own folders", false, deepChain, Scan::maxDepth },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        const auto folder = freshPresetFolder();
        writePreset (folder, "User/Lead.zubo");
        writePreset (folder, "Drums/Kick.zubo");

        const auto elsewhere = TestSupport::getDataFolder().getChildFile ("Elsewhere").getFullPathName().toStdString();
        const auto tree = test.linked ? elsewhere : rawPath (folder, "Everything");
        makeFolder (tree);
        const auto inTree = test.build (tree);

        if (test.linked)
            link (elsewhere, rawPath (folder, "Everything"));

        const auto expected = "cut short; Drums/ all at depth 1; User/ all at depth 1; Everything/ some at depth "
                            + std::to_string (test.deepest);

        PresetLibraryScan scan (folder, extension, PresetManager::UserCat);

        for (int rescan = 0; rescan < 2; ++rescan)
        {
            scan.rescan();
            EXPECT_EQ (found (scan, folder, { { "Drums/", 1 }, { "User/", 1 }, { "Everything/", inTree } }), expected) << "rescan " << rescan;
        }

        manyNames.reset();
    }
}

// The libraries that users keep are listed in full: 50,000 presets in 100 folders, and a category
// that links to a folder elsewhere (another disk) with folders of its own. So they are beside a
// category that leads further than a walk goes: it cannot use up the bounds before the others.
TEST (PresetLibraryScan, ALibraryOfFiftyThousandPresetsAndALinkedCategoryAreListedInFull)
{
    const auto folder = freshPresetFolder();
    const auto root = folder.getFullPathName().toStdString();
    ASSERT_TRUE (folder.createDirectory());
    std::vector<std::unique_ptr<ManyFiles>> categories;

    for (size_t i = 0; i < 100; ++i)
    {
        makeFolder (root + "/" + numbered ("Category ", i));
        categories.push_back (std::make_unique<ManyFiles> (root + "/" + numbered ("Category ", i), 500));
    }

    const auto vendor = TestSupport::getDataFolder().getChildFile ("Other Disk/Vendor");

    for (int pack = 0; pack < 10; ++pack)
        for (int preset = 0; preset < 10; ++preset)
            writePreset (vendor, "Pack " + juce::String (pack) + "/Sub/Preset " + juce::String (preset) + ".zubo");

    link (vendor.getFullPathName().toStdString(), root + "/Vendor");

    const std::vector<Part> parts { { "Category ", 50'000 }, { "Vendor/", 100 } };

    PresetLibraryScan scan (folder, extension, PresetManager::UserCat);

    for (int rescan = 0; rescan < 2; ++rescan)
    {
        scan.rescan();
        EXPECT_EQ (found (scan, folder, parts), "in full; Category  all at depth 1; Vendor/ all at depth 3") << "rescan " << rescan;
    }

    // Beside a link to a wider tree, named to come first.
    const auto wide = TestSupport::getDataFolder().getChildFile ("Wide").getFullPathName().toStdString();
    makeFolder (wide);
    const auto inTree = makeWideTree (wide);
    link (wide, root + "/Everything");

    for (int rescan = 0; rescan < 2; ++rescan)
    {
        scan.rescan();
        EXPECT_EQ (found (scan, folder, { parts[0], parts[1], { "Everything/", inTree } }),
                   "cut short; Category  all at depth 1; Vendor/ all at depth 3; Everything/ some at depth 2")
            << "rescan " << rescan;
    }
}
