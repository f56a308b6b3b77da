#include "DeadlockWatchdog.h"
#include "PluginProcessor.h"
#include "PlatformPaths.h"
#include "PresetTestHelpers.h"

#include <cstring>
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

// The plug-in reads a preset before it takes the state lock: while a host thread holds the lock
// (restoring or saving a project), a load reads and parses the file, and only then waits. The
// step that runs inside the lock must not need the file's bytes any more: they are wiped once
// parsed. The host lets go only once the parse is done, so a load that parsed inside the lock
// would wait for ever.
TEST (PresetThreading, APresetIsParsedBeforeTheStateLockIsTaken)
{
    TestSupport::clearDataFolder();
    TemplateEffectAudioProcessor processor;
    auto& manager = *processor.presetManager;
    auto* amount = processor.parameterManager.apvts->getParameter ("minMaxId");

    amount->setValueNotifyingHost (0.9f);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto file = PlatformPaths::getPresetFolder().getChildFile ("User/Parsed.zubo");
    ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
    amount->setValueNotifyingHost (0.1f);
    manager.rescanAndUpdate();

    std::atomic<bool> parsed { false }, held { false };
    const auto parse = manager.loadStateCallback;
    ASSERT_TRUE (parse);

    manager.loadStateCallback = [&] (const void* data, int size)
    {
        auto putInPlace = parse (data, size);
        std::memset (const_cast<void*> (data), 0, (size_t) size);
        parsed = true;
        return putInPlace;
    };

    const DeadlockWatchdog watchdog (std::chrono::seconds (120), "A preset load waited for the state lock before it parsed the file");

    std::thread host ([&]
    {
        const StateLock::ScopedLockType locked (processor.stateLock);
        held = true;

        while (! parsed)
            std::this_thread::yield();
    });

    while (! held)
        std::this_thread::yield();

    manager.loadPreset ({ file, PresetManager::UserCat });
    host.join();

    EXPECT_NEAR (amount->getValue(), 0.9f, 1e-4f);
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Parsed");
}
