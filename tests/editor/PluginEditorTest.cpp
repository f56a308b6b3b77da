// The editor window: its size from the stored scale, the scale it stores back, the resize
// corner and the host's parameter hook.
#include "DeadlockWatchdog.h"
#include "EditorTestFixture.h"
#include "StateHeldElsewhere.h"

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

TEST_F (EditorTest, WindowSizeFollowsTheStoredScaleWithinItsLimits)
{
    struct Case
    {
        juce::var stored;
        int width, height;
        double storedAfter;
    };

    const Case cases[] = {
        { {}, 483, 598, 598.0 / 644.0 },
        { 0.93, 483, 598, 598.0 / 644.0 },
        { 1.0, 520, 644, 1.0 },
        { 2.0, 780, 966, 1.5 },
        { 0.5, 390, 483, 0.75 },
        { "not a number", 390, 483, 0.75 },
        { "nan", 780, 966, 1.5 },
        { std::numeric_limits<double>::quiet_NaN(), 780, 966, 1.5 },
        { std::numeric_limits<double>::infinity(), 780, 966, 1.5 },
        { -std::numeric_limits<double>::infinity(), 390, 483, 0.75 },
        { -1.0, 390, 483, 0.75 },
        { 1e308, 780, 966, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        editor.reset();
        state().removeProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, nullptr);
        if (! c.stored.isVoid())
            state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, c.stored, nullptr);

        auto& window = openEditor();
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);
        EXPECT_NEAR ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), c.storedAfter, 1e-6);
        EXPECT_EQ (view().getBounds(), juce::Rectangle<int> (0, 0, 520, 644));
    }
}

TEST_F (EditorTest, ResizingScalesTheViewAndPlacesTheCorner)
{
    auto& window = openEditor();

    window.setSize (520, 644);
    EXPECT_EQ (window.getResizeCorner().getBounds(), juce::Rectangle<int> (494, 618, 26, 26));
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.0);

    window.setSize (780, 966);
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.5);
    EXPECT_EQ (view().getTransform(), juce::AffineTransform::scale (1.5f));

    // A scale written into the state (a default or preset load) resizes the open window.
    state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, 0.75, nullptr);
    EXPECT_EQ (window.getWidth(), 390);
    EXPECT_EQ (window.getHeight(), 483);

    // Whatever a loaded state holds, the window ends within its limits.
    const std::pair<juce::var, int> written[] = {
        { 3.0, 966 }, { 0.1, 483 }, { std::numeric_limits<double>::lowest(), 483 },
        { std::numeric_limits<double>::quiet_NaN(), 966 },
        { -std::numeric_limits<double>::infinity(), 483 }, { 1e300, 966 }, { "text", 483 }, { 1.0, 644 },
    };

    for (const auto& [value, height] : written)
    {
        state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, value, nullptr);
        EXPECT_EQ (window.getHeight(), height) << value.toString();
        EXPECT_NEAR ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), height / 644.0, 1e-6);
    }

    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 390);
    EXPECT_EQ (constrainer->getMaximumHeight(), 966);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 520.0 / 644.0, 1e-6);
}

// A host thread that holds the state (as a restore does) holds up neither a resize of the window
// nor the tweak-panel and hint switches: the window takes its new size and shows the switches at
// once, and what it writes into the state goes in at the first refresh once the state is free.
TEST_F (EditorTest, ResizesAndSwitchesGoOnWhileAHostThreadHoldsTheState)
{
    auto& window = openEditor();
    auto& v = view();
    ASSERT_FALSE (v.advancedPanel.isVisible());
    ASSERT_FALSE (v.centreHintLabel->isVisible());

    TestSupport::StateHeldElsewhere hostThread (processor->stateLock);

    {
        // Should any of them wait for the lock, the host thread never lets go.
        const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (120), "The window waited for the state lock");
        window.setSize (780, 966);
        v.calibrateButton.onClick();
        v.infoToggle.setToggleState (true, juce::sendNotificationSync);
        v.updateGUI();
    }

    EXPECT_EQ (v.getTransform(), juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (window.getResizeCorner().getBounds(), juce::Rectangle<int> (741, 927, 39, 39));
    EXPECT_TRUE (v.advancedPanel.isVisible());
    EXPECT_EQ (v.joystick.getHeight(), 295);
    EXPECT_TRUE (v.centreHintLabel->isVisible());

    hostThread.release();

    v.updateGUI();
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.5);
    EXPECT_TRUE ((bool) state().getProperty ("adv_panel"));
    EXPECT_TRUE ((bool) state().getProperty (processor->helpID));
}

// What the window kept for its next refresh while a host thread held the state is stored when
// the window closes first: the host's next chunk has it.
TEST_F (EditorTest, ChangesKeptWhileAHostThreadHoldsTheStateAreStoredWhenTheWindowCloses)
{
    struct Case
    {
        const char* change;
        std::function<void (TemplateEffectAudioProcessorEditor&)> make;
        juce::Identifier key;
        double stored; // read back as a number; -1 when the chunk lacks the entry
    };

    const Case cases[] = {
        { "resize", [] (auto& window) { window.setSize (780, 966); }, TemplateEffectAudioProcessorEditor::SCALE_ID, 1.5 },
        { "hints on", [] (auto& window) { window.getMainView().infoToggle.setToggleState (true, juce::sendNotificationSync); },
          processor->helpID, 1.0 },
        { "tweak panel open", [] (auto& window) { window.getMainView().calibrateButton.onClick(); }, "adv_panel", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        editor.reset();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        auto& window = openEditor();

        {
            TestSupport::StateHeldElsewhere hostThread (processor->stateLock);
            c.make (window);

            // The window closes before its next refresh; the host lets go meanwhile.
            std::thread letGo ([&hostThread] { hostThread.release(); });
            editor.reset();
            letGo.join();
        }

        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        const auto xml = TemplateEffectAudioProcessor::parseStateBlob (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ ((double) juce::ValueTree::fromXml (*xml).getProperty (c.key, -1.0), c.stored);
    }
}

TEST_F (EditorTest, HostHookFindsTheParameterOfAControlOrOfItsParent)
{
    auto& window = openEditor();
    auto& v = view();
    const auto indexOf = [this] (const char* id)
    { return processor->parameterManager.apvts->getParameter (id)->getParameterIndex(); };

    EXPECT_EQ (window.getControlParameterIndex (v.outputSlider), indexOf ("outputId"));
    EXPECT_EQ (window.getControlParameterIndex (v.joystick), indexOf ("minMaxId"));
    EXPECT_EQ (window.getControlParameterIndex (v.openBypass), indexOf ("bypass"));

    juce::Component child;
    v.soloToggle.addChildComponent (child);
    EXPECT_EQ (window.getControlParameterIndex (child), indexOf ("soloID"));
    v.soloToggle.removeChildComponent (&child);

    EXPECT_EQ (window.getControlParameterIndex (v.presetCombo), -1);
    EXPECT_EQ (window.getControlParameterIndex (v), -1);

    juce::Component unknown;
    unknown.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "noSuchId");
    EXPECT_EQ (window.getControlParameterIndex (unknown), -1);
}

TEST_F (EditorTest, HostRestoreWhileOpenKeepsTheWindowFollowingTheNewState)
{
    auto& window = openEditor();

    juce::MemoryBlock blob;
    state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, 1.5, nullptr);
    processor->getStateInformation (blob);
    window.setSize (520, 644);

    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (window.getHeight(), 644) << "a restored scale takes effect when the window opens next";

    // The window listens to the new state tree: a scale written there resizes it.
    state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, 0.75, nullptr);
    EXPECT_EQ (window.getHeight(), 483);
}

TEST_F (EditorTest, HostSavesAndRestoresOnItsOwnThreadWhileTheWindowRefreshesAndAudioRuns)
{
    auto& window = openEditor();
    processor->prepareToPlay (48000.0, 256);

    juce::MemoryBlock blob;
    setParameter ("attackId", 42.0f);
    processor->getStateInformation (blob);

    std::atomic<bool> hostDone { false };
    std::atomic<bool> stop { false };

    std::thread audio ([this, &stop]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            buffer.clear();
            const juce::ScopedLock locked (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
    });

    std::thread host ([this, &blob, &hostDone]
    {
        for (int i = 0; i < 100; ++i)
        {
            processor->setStateInformation (blob.getData(), (int) blob.getSize());
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
        }

        hostDone = true;
    });

    // The message thread meanwhile refreshes, resizes and toggles what the window writes.
    for (int i = 0; ! hostDone; ++i)
    {
        view().updateGUI();
        window.setSize (i % 2 == 0 ? 520 : 780, i % 2 == 0 ? 644 : 966);
        view().infoToggle.setToggleState (i % 3 == 0, juce::sendNotificationSync);
        TestSupport::pumpMessages (2);
    }

    host.join();
    stop = true;
    audio.join();
    TestSupport::pumpMessages (50);

    EXPECT_NEAR (processor->parameterManager.apvts->getRawParameterValue ("attackId")->load(), 42.0f, 1e-3f);

    // The window listens to the tree that the last restore put in place.
    state().setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, 0.75, nullptr);
    EXPECT_EQ (window.getHeight(), 483);
}
