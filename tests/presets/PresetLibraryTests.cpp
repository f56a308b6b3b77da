/*
 * Tests of how the preset manager indexes a preset folder, each on a fresh folder wrapped in a Rig
 * that builds the manager and scans on construction. Files ending in the preset extension are
 * grouped into categories named after the top folder below the preset folder, and files in that
 * folder itself go to "User". Categories sort with "All", "Factory Presets" and "User" first, then
 * the rest in case-sensitive order; the All list sorts by name with ties in category order.
 * Rescans change the index at once, but listeners hear of it only through the message loop, so
 * several tests pump messages before checking.
 */
#include "PresetTestHelpers.h"

#include <thread>

using namespace PresetTest;

// The manager creates the missing folder and its "User" folder, and with no presets the current
// preset is the default one with an empty file.
TEST (PresetLibrary, AMissingFolderGetsItsUserFolderAndAnEmptyUserCategory)
{
    const auto folder = freshPresetFolder();
    ASSERT_FALSE (folder.exists());

    Rig rig (folder);
    auto& manager = *rig.manager;

    EXPECT_TRUE (folder.getChildFile ("User").isDirectory());
    EXPECT_EQ (categoryNames (manager), juce::StringArray { "User" });
    EXPECT_TRUE (manager.getPresetsInCategory (PresetManager::AllCat).isEmpty());

    EXPECT_EQ (manager.getCurrentPreset().file, juce::File());
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Default Preset/Default Preset");
}

TEST (PresetLibrary, CategoryIsTheTopFolderBelowThePresetFolder)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);

    const struct
    {
        juce::String path;
        juce::String category;
    } cases[] = {
        { "Warm.zubo", "User" },
        { "User/Warm.zubo", "User" },
        { "Bass/Warm.zubo", "Bass" },
        { "Bass/Sub/Warm.zubo", "Bass" },
        { "Bass/1/2/3/4/5/6/7/8/9/Warm.zubo", "Bass" },     // 10 folders deep
        { "Bass/1/2/3/4/5/6/7/8/9/10/Warm.zubo", "1" },     // 11 deep: the folder 10 levels up
    };

    // The last two cases show the walk up from the file stopping ten folders up: with eleven
    // folders below the preset folder, the category is the second one, "1", not "Bass".
    for (const auto& c : cases)
        EXPECT_EQ (rig.manager->getCatFromLocation (folder.getChildFile (c.path)).toString(), c.category) << c.path;

    // Paths are compared ignoring case.
    const auto otherCase = folder.getParentDirectory().getChildFile ("quma-2/Keys/Warm.zubo");
    EXPECT_EQ (rig.manager->getCatFromLocation (otherCase).toString(), "Keys");

    // Outside the preset folder the walk ends at the root, which has no name.
    EXPECT_EQ (rig.manager->getCatFromLocation (juce::File ("/somewhere/else/Warm.zubo")).toString(), "");
}

TEST (PresetLibrary, ScanGroupsFilesIntoCategoriesInCategoryOrder)
{
    const auto folder = freshPresetFolder();

    // "Root.zubo" sits directly in the preset folder, so it is listed under "User" next to
    // "User/Mine".
    for (const auto* path : { "Root.zubo", "User/Mine.zubo", "bass/Sub/Deep.zubo", "bass/Low.zubo", "bass/b.zubo",
                              "Zed/z.zubo", "Factory Presets/F.zubo", "All/A.zubo" })
        writePreset (folder, path);

    // A text file and a file with a near-miss extension are not indexed, so "Keys" gets no
    // category at all.
    folder.getChildFile ("bass/notes.txt").replaceWithText ("not a preset");
    folder.getChildFile ("Keys/Other.zub").create();

    Rig rig (folder);
    auto& manager = *rig.manager;

    // "bass" comes last because lower case sorts after upper case once the three fixed categories
    // are placed.
    EXPECT_EQ (categoryNames (manager), (juce::StringArray { "All", "Factory Presets", "User", "Zed", "bass" }));

    // Names in case-sensitive order: upper case before lower case.
    EXPECT_EQ (describe (manager.getPresetsInCategory ("bass")), (juce::StringArray { "bass/Deep", "bass/Low", "bass/b" }));
    EXPECT_EQ (describe (manager.getPresetsInCategory ("User")), (juce::StringArray { "User/Mine", "User/Root" }));

    // The All list sorts by name alone: "A", "Deep", "F", "Low", "Mine", "Root", "b", "z".
    EXPECT_EQ (describe (manager.getPresetsInCategory (PresetManager::AllCat)),
               (juce::StringArray { "All/A", "bass/Deep", "Factory Presets/F", "bass/Low", "User/Mine", "User/Root", "bass/b", "Zed/z" }));

    EXPECT_TRUE (manager.getPresetsInCategory ("Keys").isEmpty());
    // A preset found in a subfolder keeps its real file while taking the top folder's category.
    EXPECT_EQ (manager.getPresetsInCategory ("bass")[0].file, folder.getChildFile ("bass/Sub/Deep.zubo"));
}

TEST (PresetLibrary, AllListsPresetsOfOneNameInCategoryOrder)
{
    const auto folder = freshPresetFolder();
    // Eight categories with three names each give 24 entries; the expected list holds each name's
    // eight entries together, in this category order.
    const juce::StringArray categories { "All", "Factory Presets", "User", "Acme", "Drums", "Keys", "Zed", "bass" };

    for (const auto& category : categories)
        for (const auto* name : { "Crush", "Glue", "Wide" })
            writePreset (folder, category + "/" + name + ".zubo");

    Rig rig (folder);

    juce::StringArray expected;

    for (const auto* name : { "Crush", "Glue", "Wide" })
        for (const auto& category : categories)
            expected.add (category + "/" + name);

    EXPECT_EQ (describe (rig.manager->getPresetsInCategory (PresetManager::AllCat)), expected);
}

TEST (PresetLibrary, CategoryNamesSortInCategoryOrder)
{
    juce::StringArray names { "bass", "User", "Zed", "All", "Factory Presets", "Acme" };
    PresetManager::CustomComparator comparator;
    // SortFunctionConverter turns the comparator's three-way result into the less-than predicate
    // that std::stable_sort needs.
    juce::SortFunctionConverter<PresetManager::CustomComparator> converter (comparator);

    std::stable_sort (names.begin(), names.end(), converter);

    EXPECT_EQ (names, (juce::StringArray { "All", "Factory Presets", "User", "Acme", "Zed", "bass" }));
}

// "Warm.zubo" in the root and in "User" both fall in category "User" under the same name, so only
// one is kept, and which one is left open.
TEST (PresetLibrary, OnlyTheFirstFileOfANameInACategoryIsIndexed)
{
    const auto folder = freshPresetFolder();
    const auto inRoot = writePreset (folder, "Warm.zubo");
    const auto inUser = writePreset (folder, "User/Warm.zubo");

    Rig rig (folder);
    const auto presets = rig.manager->getPresetsInCategory ("User");

    ASSERT_EQ (presets.size(), 1);
    EXPECT_TRUE (presets[0].file == inRoot || presets[0].file == inUser);

    // A rescan must keep the same file rather than swapping to the other duplicate.
    rig.manager->rescanAndUpdate();
    ASSERT_EQ (rig.manager->getPresetsInCategory ("User").size(), 1);
    EXPECT_EQ (rig.manager->getPresetsInCategory ("User")[0].file, presets[0].file);
}

TEST (PresetLibrary, FindMatchingPresetPrefersTheSameCategoryThenTheSameName)
{
    const auto folder = freshPresetFolder();

    for (const auto* path : { "User/Warm.zubo", "Bass/Warm.zubo", "Bass/Deep.zubo", "Zed/Lone.zubo" })
        writePreset (folder, path);

    Rig rig (folder);
    // The wanted file lies outside the preset folder, so matching can only go by category and
    // name, never by path.
    const auto elsewhere = juce::File ("/elsewhere");

    const struct
    {
        juce::String category, name, expected;
        juce::File expectedFile;
    } cases[] = {
        { "Bass", "Warm", "Bass/Warm", folder.getChildFile ("Bass/Warm.zubo") },
        { "User", "Warm", "User/Warm", folder.getChildFile ("User/Warm.zubo") },
        { "Keys", "Warm", "User/Warm", folder.getChildFile ("User/Warm.zubo") },  // first in category order
        { "Bass", "Lone", "Zed/Lone", folder.getChildFile ("Zed/Lone.zubo") },
        { "Bass", "Nothing", "Default Preset/Default Preset", juce::File() },
    };

    for (const auto& c : cases)
    {
        // The name comes from the file name without the extension; the category is given
        // separately.
        const PresetManager::Preset wanted (elsewhere.getChildFile (c.name + extension), c.category);
        const auto match = rig.manager->findMatchingPreset (wanted);

        EXPECT_EQ (describe (match), c.expected) << c.category << "/" << c.name;
        EXPECT_EQ (match.file, c.expectedFile) << c.category << "/" << c.name;
    }
}

// The rescan runs on a thread of its own here, as on the scanner thread; listeners still hear
// of it on the message thread, and only once the message loop runs.
TEST (PresetLibrary, RescanDropsVanishedPresetsAndTellsListenersOnTheMessageThread)
{
    const auto folder = freshPresetFolder();
    const auto low = writePreset (folder, "Bass/Low.zubo");
    const auto mine = writePreset (folder, "User/Mine.zubo");

    Rig rig (folder);
    auto& manager = *rig.manager;
    RecordingListener listener;
    manager.addListener (&listener);

    ASSERT_TRUE (low.deleteFile());
    // Joining the thread makes sure the index has changed; the listener has not yet been told
    // because the notification waits on the message loop.
    std::thread ([&] { manager.rescanAndUpdate(); }).join();

    EXPECT_EQ (categoryNames (manager), juce::StringArray { "User" });
    EXPECT_EQ (listener.listChanges, 0);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.listChanges > 0; }));
    EXPECT_FALSE (listener.offMessageThread);

    // "User" stays, even when it is left empty.
    ASSERT_TRUE (mine.deleteFile());
    // Dropping the last "User" preset still leaves "User" listed, and that removal is a change
    // that gets its own notification.
    manager.rescanAndUpdate();
    EXPECT_EQ (categoryNames (manager), juce::StringArray { "User" });
    EXPECT_TRUE (manager.getPresetsInCategory ("User").isEmpty());
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.listChanges > 1; }));

    // Nothing new and nothing gone: nothing to tell.
    const int before = listener.listChanges;
    // An unchanged folder posts nothing; 50 pumps give any stray notification time to arrive.
    manager.rescanAndUpdate();
    TestSupport::pumpMessages (50);
    EXPECT_EQ (listener.listChanges, before);

    manager.removeListener (&listener);
}

TEST (PresetLibrary, TheScannerThreadKeepsTheIndexCurrent)
{
    const auto folder = freshPresetFolder();
    // No rescan is called in this test, so the index follows the written and deleted files only
    // through the scanner thread that the true argument asks for.
    Rig rig (folder, true);
    RecordingListener listener;
    rig.manager->addListener (&listener);

    const auto added = writePreset (folder, "Keys/Bright.zubo");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return categoryNames (*rig.manager).contains ("Keys") && listener.listChanges > 0; }));

    ASSERT_TRUE (added.deleteFile());
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! categoryNames (*rig.manager).contains ("Keys"); }));

    rig.manager->removeListener (&listener);
}

TEST (PresetLibrary, ACurrentPresetWhoseFileGoesIsMatchedAgainByName)
{
    const auto folder = freshPresetFolder();
    const auto bassWarm = writePreset (folder, "Bass/Warm.zubo");
    const auto userWarm = writePreset (folder, "User/Warm.zubo");

    Rig rig (folder);
    auto& manager = *rig.manager;
    manager.setCurrentPreset (bassWarm, "Bass");
    ASSERT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");

    ASSERT_TRUE (bassWarm.deleteFile());
    // Matching the current preset again is posted to the message thread, so the test pumps until
    // the category changes, then checks that the record in the processor state follows.
    manager.rescanAndUpdate();

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return manager.getCurrentPreset().category.toString() == "User"; }));
    EXPECT_EQ (manager.getCurrentPreset().file, userWarm);
    EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetCatId].toString(), "User");
    EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), userWarm.getFullPathName());
}

TEST (PresetLibrary, PostedNotificationsReachNeitherRemovedListenersNorDestroyedManagers)
{
    const auto folder = freshPresetFolder();

    {
        // The listener is removed after the rescan posted its notification but before the loop
        // runs, so nothing may reach it.
        Rig rig (folder);
        RecordingListener listener;
        rig.manager->addListener (&listener);

        writePreset (folder, "Bass/Low.zubo");
        rig.manager->rescanAndUpdate();
        rig.manager->removeListener (&listener);

        TestSupport::pumpMessages (50);
        EXPECT_EQ (listener.listChanges, 0);
    }

    {
        RecordingListener listener;
        auto rig = std::make_unique<Rig> (folder);
        rig->manager->addListener (&listener);

        // Both notifications are posted: the list changed and the current preset must be matched again.
        ASSERT_TRUE (folder.getChildFile ("Bass/Low.zubo").deleteFile());
        rig->manager->rescanAndUpdate();
        // Destroying the manager with notifications still queued must neither deliver them nor
        // touch the freed manager.
        rig.reset();

        TestSupport::pumpMessages (50);
        EXPECT_EQ (listener.listChanges, 0);
    }
}

TEST (PresetLibrary, AListenerAddedTwiceIsRegisteredOnceButToldTheCurrentPresetEachTime)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    RecordingListener listener;

    rig.manager->addListener (&listener);
    rig.manager->addListener (&listener);

    // Each add reports the current preset at once, so two adds give two changes even though the
    // listener is registered only once.
    ASSERT_EQ (listener.changes.size(), 2u);
    EXPECT_EQ (describe (listener.changes[1]), "Default Preset/Default Preset");

    writePreset (folder, "Bass/Low.zubo");
    rig.manager->rescanAndUpdate();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.listChanges > 0; }));
    TestSupport::pumpMessages (20);
    // A single registration means the list change arrives exactly once; the extra 20 pumps catch
    // any duplicate.
    EXPECT_EQ (listener.listChanges, 1);

    rig.manager->removeListener (&listener);
}
