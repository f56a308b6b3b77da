#include "DeadlockWatchdog.h"
#include "PresetTestHelpers.h"

#include <thread>

using namespace PresetTest;
using TestSupport::DeadlockWatchdog;

namespace
{
/** "Category/Name" of every preset file in the folder, sorted. */
juce::StringArray presetsOnDisk (const PresetManager& manager, const juce::File& folder)
{
    juce::StringArray result;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*" + extension))
        result.addIfNotAlreadyThere (manager.getCatFromLocation (entry.getFile()).toString() + "/"
                                     + entry.getFile().getFileNameWithoutExtension());

    result.sort (false);
    return result;
}
} // namespace

// The scanner thread and four more threads (standing in for host threads that restore a state)
// rescan while files come and go; the message thread rescans too, reads the index, records the
// current preset (which rescans once more) and delivers the posted notifications.
TEST (PresetThreading, ConcurrentRescansAndReadsNeitherDeadlockNorRace)
{
    const auto folder = freshPresetFolder();
    const auto stable = writePreset (folder, "Bass/Stable.zubo");
    writePreset (folder, "User/Kept.zubo");

    // A larger library keeps each removal pass busy for a while, so that passes overlap.
    for (int i = 0; i < 300; ++i)
        writePreset (folder, "Kept" + juce::String (i % 5) + "/K" + juce::String (i) + extension);

    Rig rig (folder, true);
    auto& manager = *rig.manager;
    RecordingListener listener;
    manager.addListener (&listener);

    const DeadlockWatchdog watchdog (std::chrono::seconds (300), "Preset rescans deadlocked");
    constexpr int numRescanners = 4;
    std::atomic<int> rescanners { numRescanners };
    std::atomic<bool> churning { true };

    // Files come and go for as long as the rescans run.
    std::thread churn ([&]
    {
        juce::Random random (42);

        for (int i = 0; rescanners > 0; ++i)
        {
            const auto file = folder.getChildFile ("Cat" + juce::String (i % 4) + "/P" + juce::String (random.nextInt (6)) + extension);

            if (file.existsAsFile())
                file.deleteFile();
            else
                writePreset (folder, file.getRelativePathFrom (folder), 0.1f);

            if (i % 50 == 0)
                folder.getChildFile ("Cat" + juce::String (random.nextInt (4))).deleteRecursively();
        }

        churning = false;
    });

    const auto rescanAndRead = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            manager.rescanAndUpdate();
            manager.getPresetsInCategory (PresetManager::AllCat);
            manager.findMatchingPreset (PresetManager::Preset (stable, "Bass"));
        }

        --rescanners;
    };

    std::vector<std::thread> hosts;

    for (int i = 0; i < numRescanners; ++i)
        hosts.emplace_back (rescanAndRead);

    const bool finished = TestSupport::pumpUntil ([&]
    {
        manager.rescanAndUpdate();

        EXPECT_GE (manager.getPresetsInCategory (PresetManager::AllCat).size(), 1);

        manager.setCurrentPreset (stable, "Bass");
        return rescanners == 0 && ! churning;
    }, 200000);

    churn.join();

    for (auto& host : hosts)
        host.join();

    ASSERT_TRUE (finished);

    // Once the folder is still, one rescan brings the index in line with it.
    manager.rescanAndUpdate();
    TestSupport::pumpMessages (20);

    auto indexed = describe (manager.getPresetsInCategory (PresetManager::AllCat));
    indexed.sort (false);
    EXPECT_EQ (indexed, presetsOnDisk (manager, folder));
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Stable");
    EXPECT_GT (listener.listChanges, 0);
    EXPECT_FALSE (listener.offMessageThread);

    manager.removeListener (&listener);
}

// A host thread records presets (as a project restore does) and so notifies the listeners while
// the message thread keeps adding and removing one, as an editor opening and closing does. Run
// under ThreadSanitizer, this catches an unguarded listener list.
TEST (PresetThreading, ListenersComeAndGoWhileAHostThreadNotifies)
{
    const auto folder = freshPresetFolder();
    const auto bass = writePreset (folder, "Bass/One.zubo");
    const auto drums = writePreset (folder, "Drums/Two.zubo");

    Rig rig (folder);
    auto& manager = *rig.manager;
    const DeadlockWatchdog watchdog (std::chrono::seconds (120), "Preset listeners deadlocked");

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            manager.setCurrentPreset (i % 2 == 0 ? bass : drums, i % 2 == 0 ? "Bass" : "Drums");

        done = true;
    });

    struct CountingListener : public PresetManager::PresetManagerListener
    {
        void presetChanged (const PresetManager::Preset&) override { ++changes; }
        void presetListChanged() override {}
        std::atomic<int> changes { 0 };
    };

    CountingListener listener;
    int rounds = 0;

    while (! done || rounds < 10)
    {
        manager.addListener (&listener);
        manager.removeListener (&listener);
        ++rounds;
    }

    host.join();
    EXPECT_GT (listener.changes.load(), 0); // addListener tells the new listener at once
}
