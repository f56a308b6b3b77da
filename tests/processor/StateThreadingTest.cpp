// The state tree while a host saves and restores it on a thread of its own and the user works the
// preset bar on the message thread at the same time.
#include "DeadlockWatchdog.h"
#include "PlatformPaths.h"
#include "PresetComponent.h"
#include "ProcessorFixture.h"

#include <atomic>
#include <thread>

namespace
{
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    return file;
}

juce::String describe (const PresetManager::Preset& preset)
{
    return preset.category.toString() + "/" + preset.name.toString();
}
} // namespace

using StateThreadingTest = ProcessorTest;

// What a user does with the preset bar (load a "User" preset, load one of another category, step
// to the next one, save) and what a user does with the browser (open it), again and again, while
// the host restores one saved project and saves it again on its own thread. Nothing may crash,
// race (run under ThreadSanitizer) or deadlock, and afterwards the state is whole.
TEST_F (StateThreadingTest, PresetActionsWhileTheHostSavesAndRestores)
{
    auto& p = processor();
    auto& manager = *p.presetManager;
    const auto folder = PlatformPaths::getPresetFolder();

    host->setParameter ("minMaxId", 40.0f);
    const auto mine = writeFile (folder.getChildFile ("User/Mine.zubo"), host->getState());
    host->setParameter ("minMaxId", 70.0f);
    const auto warm = writeFile (folder.getChildFile ("Bass/Warm.zubo"), host->getState());
    writeFile (folder.getChildFile ("Bass/Round.zubo"), host->getState());
    writeFile (folder.getChildFile ("Keys/Soft.zubo"), host->getState());
    const auto saved = folder.getChildFile ("User/Saved.zubo");
    manager.rescanAndUpdate();

    // The project records a current preset, so every restore makes the manager adopt it.
    manager.loadPreset ({ warm, "Bass" });
    juce::MemoryBlock project;
    p.getStateInformation (project);

    const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (300), "State lock deadlocked");
    constexpr int hostRounds = 3000;
    std::atomic<bool> hostDone { false };

    std::thread hostThread ([&]
    {
        juce::MemoryBlock chunk;

        for (int i = 0; i < hostRounds; ++i)
        {
            p.setStateInformation (project.getData(), (int) project.getSize());
            p.getStateInformation (chunk);
        }

        hostDone = true;
    });

    int userRounds = 0;

    while (! hostDone || userRounds < 10)
    {
        manager.loadPreset ({ mine, "User" });
        manager.loadPreset ({ warm, "Bass" });
        manager.incrementPreset (true);
        manager.savePreset (saved);

        {
            const PresetWindow browser (manager);
        }

        TestSupport::pumpMessages (1);
        ++userRounds;
    }

    hostThread.join();
    TestSupport::pumpMessages (50);

    // Afterwards the state is whole, and the manager still follows the live tree.
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    ASSERT_NE (TemplateEffectAudioProcessor::parseStateBlob (chunk.getData(), (int) chunk.getSize()), nullptr);

    p.setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");

    manager.loadPreset ({ mine, "User" });
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Mine");
    EXPECT_EQ (p.parameterManager.apvts->state.getChildWithName (PresetManager::CurrPresetTreeId)
                   [PresetManager::CurrPresetFileId].toString(),
               mine.getFullPathName());
}

namespace
{
/** Keeps a scanner thread busy until it is let go (or destroyed), so that nothing runs there. */
struct BusyScanner : public juce::TimeSliceClient
{
    explicit BusyScanner (juce::TimeSliceThread& t) : thread (t) { thread.addTimeSliceClient (this); }

    ~BusyScanner() override
    {
        release.signal();
        thread.removeTimeSliceClient (this);
    }

    int useTimeSlice() override
    {
        entered.signal();
        release.wait();
        return -1;
    }

    juce::TimeSliceThread& thread;
    juce::WaitableEvent entered, release;
};
} // namespace

// A host restoring a project that records a current preset: the preset is adopted at once, but
// the walk through the preset folder that follows is the scanner thread's, not the host's (with
// thousands of presets it would cost the restore many milliseconds).
TEST_F (StateThreadingTest, ARestoreOnAHostThreadLeavesTheFolderWalkToTheScannerThread)
{
    auto& p = processor();
    auto& manager = *p.presetManager;
    const auto folder = PlatformPaths::getPresetFolder();
    const auto warm = writeFile (folder.getChildFile ("Bass/Warm.zubo"), host->getState());
    manager.rescanAndUpdate();
    manager.loadPreset ({ warm, "Bass" });

    juce::MemoryBlock project;
    p.getStateInformation (project);

    BusyScanner busy (p.presetScannerThread);
    ASSERT_TRUE (busy.entered.wait (60000));

    // A preset that only a walk through the folder can find.
    writeFile (folder.getChildFile ("Keys/Added.zubo"), host->getState());

    std::thread hostThread ([&] { p.setStateInformation (project.getData(), (int) project.getSize()); });
    hostThread.join();

    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");
    EXPECT_FALSE (manager.getCategoryNames().contains ("Keys")) << "the host's thread walked the preset folder";

    busy.release.signal();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return manager.getCategoryNames().contains ("Keys"); }));
}

// A host takes a chunk while the user saves a preset on another thread: the chunk is the host's,
// with the tweak panel as it is, even when the save starts right after the state was copied.
TEST_F (StateThreadingTest, APresetSaveStartingWhileTheHostTakesAChunkLeavesTheChunkAlone)
{
    auto& p = processor();
    const auto file = PlatformPaths::getPresetFolder().getChildFile ("User/Saved.zubo");
    p.setStateProperty ("adv_panel", true);

    // Watches the state: the host's copy of it (which writes a changed parameter value into the
    // tree) starts a preset save on another thread as soon as the host lets go of the state, and
    // holds that save, flag set, until the host has its chunk.
    struct SaveInBetween : public juce::ValueTree::Listener
    {
        explicit SaveInBetween (TemplateEffectAudioProcessor& proc, juce::File f) : processor (proc), target (std::move (f)) {}

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            if (tree.hasType (PresetManager::CurrPresetTreeId))
            {
                if (! held.exchange (true))
                {
                    saving.signal();
                    go.wait();
                }

                return;
            }

            if (! started.exchange (true))
                processor.stateLock.afterRelease ({ this, "save" }, [this]
                {
                    saver = std::thread ([this] { processor.presetManager->savePreset (target); });
                    saving.wait();
                });
        }

        TemplateEffectAudioProcessor& processor;
        const juce::File target;
        std::thread saver;
        juce::WaitableEvent saving, go;
        std::atomic<bool> started { false }, held { false };
    } watcher (p, file);

    TemplateEffectAudioProcessor::ScopedStateAccess (p).tree().addListener (&watcher);
    host->setParameter ("attackId", 42.0f);

    juce::MemoryBlock chunk;
    std::thread hostThread ([&] { p.getStateInformation (chunk); });
    hostThread.join();
    watcher.go.signal();
    watcher.saver.join();
    TemplateEffectAudioProcessor::ScopedStateAccess (p).tree().removeListener (&watcher);

    ASSERT_TRUE (watcher.held);
    const auto xml = TemplateEffectAudioProcessor::parseStateBlob (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getBoolAttribute ("adv_panel")) << "the host's chunk was taken as a preset";

    juce::MemoryBlock preset;
    ASSERT_TRUE (file.loadFileAsData (preset));
    const auto saved = TemplateEffectAudioProcessor::parseStateBlob (preset.getData(), (int) preset.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->getBoolAttribute ("adv_panel"));
}
