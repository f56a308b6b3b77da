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
