// The main view: how the stored state shapes it when it opens, the refresh texts, bypass, the
// tweak-panel button and the preset-bar actions.
#include "DeadlockWatchdog.h"
#include "EditorTestFixture.h"
#include "PlatformPaths.h"
#include "StateHeldElsewhere.h"
#include "SyntheticMouse.h"

#include <limits>
#include <thread>

namespace
{
// Keys of the two state properties these tests write and read back: panelKey for whether the tweak
// panel is open, helpKey for the hint switch.
const juce::Identifier panelKey ("adv_panel");
const juce::Identifier helpKey ("helpID");
}

// Opening the panel takes 75 pixels from the pad (370 to 295), the height of the panel at y 494,
// and moves the dry label up by the same 75 (522 to 447); the hint switch alone changes no
// position, only the toggle, the right hint text and the centre hint.
TEST_F (EditorTest, OpensLaidOutForTheStoredPanelAndHintState)
{
    struct Case
    {
        juce::var panel, help;
        // Expected pad height, y of the dry label and of the corner hint, and the tweak button's
        // frame when the window opens.
        int padHeight, dryLabelY, cornerHintY, buttonFrame;
        bool panelVisible, infoOn;
        const char* rightHint;
    };

    // A void entry means the property is absent; the first two rows show that an absent property
    // lays out the same as false.
    const Case cases[] = {
        { {}, {}, 370, 522, 538, 0, false, false, "" },
        { false, false, 370, 522, 538, 0, false, false, "" },
        { true, {}, 295, 447, 465, 13, true, false, "" },
        { {}, true, 370, 522, 538, 0, false, true, "tooltips on" },
        { true, true, 295, 447, 465, 13, true, true, "tooltips on" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panel.toString() + " / " + c.help.toString());
        // The editor is closed before the state is rewritten, so that openEditor builds a view
        // that reads the properties set for this case.
        editor.reset();
        state().removeProperty (panelKey, nullptr);
        state().removeProperty (helpKey, nullptr);
        // Only non-void values are written, so the property stays removed for a void entry.
        if (! c.panel.isVoid()) state().setProperty (panelKey, c.panel, nullptr);
        if (! c.help.isVoid()) state().setProperty (helpKey, c.help, nullptr);

        openEditor();
        auto& v = view();

        // The pad keeps x 75, y 149 and width 370 in every case; only its height follows the
        // panel, and the gain-reduction graph covers the same area.
        EXPECT_EQ (v.joystick.getBounds(), juce::Rectangle<int> (75, 149, 370, c.padHeight));
        EXPECT_EQ (v.gainReductionGraph.getBounds(), v.joystick.getBounds());
        EXPECT_EQ (v.axisLabels[2]->getY(), c.dryLabelY);
        EXPECT_EQ (v.cornerHintLabel->getY(), c.cornerHintY);
        // With the panel stored open, the button starts on frame 13 and its step is -1, so its
        // next run plays back towards frame 0; closed, it starts on frame 0 with step 1.
        EXPECT_EQ (v.calibrateButton.currentFrame, c.buttonFrame);
        EXPECT_EQ (v.calibrateButton.frameStep, c.panelVisible ? -1 : 1);
        EXPECT_EQ (v.advancedPanel.isVisible(), c.panelVisible);
        // The panel keeps the same bounds whether shown or hidden; only its visibility follows the
        // stored state.
        EXPECT_EQ (v.advancedPanel.getBounds(), juce::Rectangle<int> (25, 494, 470, 75));
        EXPECT_EQ (v.infoToggle.getToggleState(), c.infoOn);
        EXPECT_EQ (v.rightHintLabel->getText(), c.rightHint);
        EXPECT_EQ (v.centreHintLabel->isVisible(), c.infoOn);
        // Neither the preset browser nor the bypass overlay is restored from the state; both start
        // hidden.
        EXPECT_FALSE (v.presetWindow.isVisible());
        EXPECT_FALSE (v.bypassScreen.isVisible());
    }
}

// A higher child index is painted in front and receives presses first: both graphs sit behind the
// pad, the panel sits just in front of it, the browser in front of the preset combo, the bypass
// overlay in front of everything, and the centre hint behind everything.
TEST_F (EditorTest, ChildrenAreStackedSoThatThePadAndTheBrowserGetThePresses)
{
    openEditor();
    auto& v = view();
    const auto order = [&v] (juce::Component& c) { return v.getIndexOfChildComponent (&c); };

    EXPECT_LT (order (v.gradientGraph), order (v.joystick));
    EXPECT_LT (order (v.gainReductionGraph), order (v.joystick));
    EXPECT_EQ (order (v.joystick) + 1, order (v.advancedPanel));
    EXPECT_LT (order (v.presetCombo), order (v.presetWindow));
    EXPECT_EQ (order (v.bypassScreen), v.getNumChildComponents() - 1);
    EXPECT_EQ (order (*v.centreHintLabel), 0);
}

TEST_F (EditorTest, OneDecimalTextKeepsTheSignOfNegativeZero)
{
    // Rounding to one decimal keeps the sign: -0.04 rounds to "-0.0" rather than "0.0", and 2.96
    // rounds up to "3.0".
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0.0" }, { 2.96, "3.0" }, { -0.04, "-0.0" }, { 6.0, "6.0" }, { -32.0, "-32.0" }, { -96.0, "-96.0" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (TemplateEditorComponent::formatOneDecimal (value), text) << value;
}

TEST_F (EditorTest, PadHoverTurnsTheLabelsIntoReadOuts)
{
    openEditor();
    auto& v = view();

    struct Case
    {
        float solo, dryWet;
        const char* dry;
        const char* wet;
    };

    // While hovered, the dry text is 100 minus the wet amount (37 gives dry 63%); with solo at 1
    // the texts read dry 0% and wet 100% whatever the dry/wet value, here 20.
    const Case cases[] = {
        { 0.0f, 37.0f, "dry 63%", "wet 37%" },
        { 0.0f, 100.0f, "dry 0%", "wet 100%" },
        { 1.0f, 20.0f, "dry 0%", "wet 100%" },
    };

    for (const auto& c : cases)
    {
        setParameter ("soloID", c.solo);
        setParameter ("dryWetId", c.dryWet);
        // The hover flag is set by hand and only takes effect on the view's next refresh.
        v.joystick.hovered = true;
        v.updateGUI();

        EXPECT_EQ (v.axisLabels[2]->getText(), c.dry);
        EXPECT_EQ (v.axisLabels[3]->getText(), c.wet);
        // The pad's solo flag follows the parameter exactly: only a value of 1.0 turns it on.
        EXPECT_EQ (v.joystick.soloActive, c.solo == 1.0f);
    }

    // No signal yet: no gain reduction, the output meter at its floor, autogain at its default.
    EXPECT_EQ (v.axisLabels[0]->getText(), "agr\n0.0");
    EXPECT_EQ (v.outputValueLabel->getText(), "-inf");
    EXPECT_EQ (v.autogainValueLabel->getText(), "60%");

    // Leaving the pad puts the names back in place of every read-out on the next refresh.
    v.joystick.hovered = false;
    v.updateGUI();
    EXPECT_EQ (v.axisLabels[0]->getText(), "min");
    EXPECT_EQ (v.axisLabels[2]->getText(), "dry");
    EXPECT_EQ (v.axisLabels[3]->getText(), "wet");
    EXPECT_EQ (v.outputValueLabel->getText(), "output");
    EXPECT_EQ (v.autogainValueLabel->getText(), "autogain");
}

TEST_F (EditorTest, PadValuesShowTheAmountOnlyWhileHovered)
{
    openEditor();
    auto& v = view();
    // The pad's callback is called directly, with no mouse involved; only its first and third
    // arguments are varied here.
    auto& report = v.joystick.onValuesChanged;

    v.joystick.hovered = true;
    report (75, 10, true);
    EXPECT_EQ (v.axisLabels[1]->getText(), "amt\n75%");

    // A report whose third argument is false puts the axis name back although the pad is still
    // hovered.
    report (0, 0, false);
    EXPECT_EQ (v.axisLabels[1]->getText(), "max");

    v.joystick.hovered = false;
    // When the pad is not hovered, the amount text is left as the name even for a report whose
    // third argument is true.
    report (42, 10, true);
    EXPECT_EQ (v.axisLabels[1]->getText(), "max");
}

TEST_F (EditorTest, BypassShowsTheOverlayAndClosesTheBrowser)
{
    openEditor();
    auto& v = view();
    // The browser is opened first, so the test can see that bypass closes it.
    v.presetWindow.setVisible (true);

    setParameter ("bypass", 1.0f);
    v.updateGUI();
    EXPECT_TRUE (v.bypassScreen.isVisible());
    EXPECT_FALSE (v.presetWindow.isVisible());

    // Switching bypass off hides the overlay but does not open the browser again.
    setParameter ("bypass", 0.0f);
    v.updateGUI();
    EXPECT_FALSE (v.bypassScreen.isVisible());
    EXPECT_FALSE (v.presetWindow.isVisible());

    // A press on the view's own background closes an open browser.
    v.presetWindow.setVisible (true);
    // The event names the view as both its target and its source, so the press lands on the view's
    // own background and not on one of its children; it is one click.
    v.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {}, {}, {},
                                   &v, &v, {}, {}, {}, 1, false));
    EXPECT_FALSE (v.presetWindow.isVisible());
}

// Each NaN is read as 0: bypass off keeps the open browser visible, solo off, and dry/wet 0 gives
// dry 100% and wet 0%.
TEST_F (EditorTest, RefreshReadsAValueThatIsNoNumberAsZero)
{
    openEditor();
    auto& v = view();
    v.presetWindow.setVisible (true);

    // Parameters only ever hold numbers; the refresh does not count on it.
    for (const auto* id : { "soloID", "bypass", "dryWetId" })
        processor->parameterManager.apvts->getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    v.joystick.hovered = true;
    v.updateGUI();

    EXPECT_TRUE (v.presetWindow.isVisible());
    EXPECT_EQ (v.axisLabels[2]->getText(), "dry 100%");
    EXPECT_EQ (v.axisLabels[3]->getText(), "wet 0%");
}

TEST_F (EditorTest, HintSwitchShowsAndHidesTheCentreAndTweakHints)
{
    openEditor();
    auto& v = view();

    // The sequence on, off, on checks the switch in both directions and that it can come back
    // after being turned off.
    for (const bool on : { true, false, true })
    {
        v.infoToggle.setToggleState (on, juce::sendNotificationSync);
        // The toggle writes the state at once, before any refresh; the labels are checked only
        // after the refresh that follows.
        EXPECT_EQ ((bool) state().getProperty (helpKey), on);
        v.updateGUI();
        EXPECT_EQ (v.centreHintLabel->isVisible(), on);
        EXPECT_EQ (v.tweakHintLabel->isVisible(), on);
        // The left hint stays visible whichever way the switch is set.
        EXPECT_TRUE (v.leftHintLabel->isVisible());
        EXPECT_EQ (v.rightHintLabel->getText(), on ? "tooltips on" : "tooltips off");
    }
}

TEST_F (EditorTest, TweakButtonTogglesThePanelOnlyWhenNoRunIsInProgress)
{
    openEditor();
    auto& v = view();
    auto& button = v.calibrateButton;

    // The first click opens the panel, stores true and shrinks the pad from 370 to 295.
    button.onClick();
    EXPECT_TRUE ((bool) state().getProperty (panelKey));
    EXPECT_TRUE (v.advancedPanel.isVisible());
    EXPECT_EQ (v.joystick.getHeight(), 295);

    // While the button's frames run, a click only repeats the layout.
    button.animating = true;
    button.onClick();
    EXPECT_TRUE ((bool) state().getProperty (panelKey));
    EXPECT_TRUE (v.advancedPanel.isVisible());

    // Waits until the button's frames have run to the last one and stopped, so that the next click
    // counts as a real toggle.
    ASSERT_TRUE (TestSupport::pumpUntil ([&button] { return button.currentFrame == button.numFrames - 1
                                                            && ! button.animating; }));
    // Closing puts the pad back to 370 and the first axis label at y 318.
    button.onClick();
    EXPECT_FALSE ((bool) state().getProperty (panelKey));
    EXPECT_FALSE (v.advancedPanel.isVisible());
    EXPECT_EQ (v.joystick.getHeight(), 370);
    EXPECT_EQ (v.axisLabels[0]->getY(), 318);
}

TEST_F (EditorTest, SaveAsDefaultTwiceKeepsOneStoredStateHoldingTheSecond)
{
    openEditor();
    auto& v = view();

    // Two different values are saved in turn, so the test can tell which save the stored default
    // holds.
    setParameter ("attackId", 12.0f);
    v.saveDefaultButton.onClick();
    setParameter ("attackId", 34.0f);
    v.saveDefaultButton.onClick();

    int stored = 0;
    // Counts the children of type QUMA_2 in the preferences tree: after the second save exactly
    // one should remain.
    for (const auto& child : processor->preferences.tree)
        stored += child.hasType ("QUMA_2") ? 1 : 0;

    EXPECT_EQ (stored, 1);

    setParameter ("attackId", 56.0f);
    // Reset brings back 34, the value of the second save, not 12 from the first or 56 from the
    // current setting.
    v.resetButton.onClick();
    EXPECT_NEAR (processor->parameterManager.apvts->getRawParameterValue ("attackId")->load(), 34.0f, 1e-3f);
}

TEST_F (EditorTest, ResetRestoresTheStoredDefaultTheStripNameAndTheWindowSize)
{
    auto& window = openEditor();
    auto& v = view();

    setParameter ("ratioId", 7.0f);
    // The window is enlarged first, so the test can see that reset also restores its size.
    window.setSize (780, 966);
    ASSERT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.5);

    v.resetButton.onClick();

    EXPECT_NE (processor->parameterManager.apvts->getRawParameterValue ("ratioId")->load(), 7.0f);
    EXPECT_EQ (v.presetCombo.currentPreset.name.toString(), "Default Preset");
    // The default size 483 by 598 corresponds to a stored scale of 598/644, about 0.929.
    EXPECT_EQ (window.getWidth(), 483);
    EXPECT_EQ (window.getHeight(), 598);
    EXPECT_FLOAT_EQ ((float) (double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 598.0f / 644.0f);
}

// A host thread that holds the state (as a restore does) holds up neither the refresh nor the
// layout: they keep what they showed, and catch up once the state is free again.
TEST_F (EditorTest, RefreshAndLayoutGoOnWhileAHostThreadHoldsTheState)
{
    openEditor();
    auto& v = view();
    ASSERT_FALSE (v.centreHintLabel->isVisible());
    ASSERT_EQ (v.joystick.getHeight(), 370);

    // What the host's restore brings: hints on, tweak panel open.
    state().setProperty (helpKey, true, nullptr);
    // The restore's values are written while the state is still free; the host thread takes the
    // lock only afterwards.
    state().setProperty (panelKey, true, nullptr);

    // Another thread holds the processor's state lock from here until it is released.
    TestSupport::StateHeldElsewhere hostThread (processor->stateLock);

    {
        // Should either of them wait for the lock, the host thread never lets go.
        const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (120), "The refresh waited for the state lock");
        v.updateGUI();
        v.resized();
    }

    // While the lock is held, the refresh and the layout keep what they showed before: hints
    // hidden and the pad at full height, although the state says otherwise.
    EXPECT_FALSE (v.centreHintLabel->isVisible());
    EXPECT_EQ (v.joystick.getHeight(), 370);

    hostThread.release();

    // Once the lock is free, one refresh and one layout pass catch up: hints shown and the pad
    // shrunk to 295.
    v.updateGUI();
    v.resized();
    EXPECT_TRUE (v.centreHintLabel->isVisible());
    EXPECT_TRUE (v.tweakHintLabel->isVisible());
    EXPECT_EQ (v.joystick.getHeight(), 295);
}

// A save chosen in the preset bar's dialog that does not happen tells the user which file and
// why; one that happens says nothing.
TEST_F (EditorTest, AFailedSaveFromTheDialogShowsAWarningNamingTheFileAndTheReason)
{
    openEditor();
    juce::StringArray shown;
    // Warnings are collected as "title: message" strings instead of being shown, so they can be
    // compared as text.
    view().showWarning = [&shown] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

    auto& presets = *processor->presetManager;
    // A folder named like the preset file makes the save fail; the save of "Fine" beforehand must
    // succeed and leave no warning.
    const auto inTheWay = presets.presetFolder.getChildFile ("User/Busy.zubo");
    ASSERT_TRUE (inTheWay.createDirectory());

    presets.saveChosenFile (presets.presetFolder.getChildFile ("User/Fine"));
    presets.saveChosenFile (inTheWay);

    ASSERT_EQ (shown.size(), 1) << shown.joinIntoString ("\n");
    EXPECT_EQ (shown[0], "Preset not saved: \"Busy.zubo\" could not be saved: a folder of that name is in the way.");
}

// A save as default that does not happen tells the user which file and why; one that happens
// says nothing.
TEST_F (EditorTest, AFailedSaveAsDefaultShowsAWarningNamingTheSettingsFile)
{
    openEditor();
    juce::StringArray shown;
    view().showWarning = [&shown] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

    // This first save must succeed, so that the single warning counted later comes from the save
    // that fails.
    view().saveDefaultButton.onClick();
    ASSERT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");

    const auto settings = PlatformPaths::getSettingsFile();
    ASSERT_TRUE (settings.deleteFile());
    // The settings file is replaced with a folder of the same name, which makes the next save
    // fail.
    ASSERT_TRUE (settings.createDirectory());

    view().saveDefaultButton.onClick();

    ASSERT_EQ (shown.size(), 1) << shown.joinIntoString ("\n");
    EXPECT_EQ (shown[0], "Default not saved: \"settings.pref\" could not be saved: a folder of that name is in the way.");
    // The folder is removed again so that later saves of the settings can write the file.
    ASSERT_TRUE (settings.deleteRecursively());
}

// A preset chosen in the browser that cannot be loaded tells the user which file and why, and
// leaves the current preset as it was: a file named like a preset that holds no state of this
// plug-in (which was taken as the current preset although nothing was loaded), and an empty one.
// A file dialog's answer that named no file says so without a name.
TEST_F (EditorTest, AFailedLoadShowsAWarningNamingTheFileAndTheReason)
{
    openEditor();
    juce::StringArray shown;
    view().showWarning = [&shown] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

    auto& presets = *processor->presetManager;
    // One file holds plain text and the other is empty; the rescan makes both appear in the User
    // category.
    ASSERT_TRUE (presets.presetFolder.getChildFile ("User/Notes.zubo").replaceWithText ("Notes for the mix, not a preset.\n"));
    ASSERT_TRUE (presets.presetFolder.getChildFile ("User/Empty.zubo").create().wasOk());
    presets.rescanAndUpdate();

    auto& browser = view().presetWindow;
    ASSERT_EQ (presets.getPresetsInCategory ("User").size(), 2);
    browser.categoryList.deselectAllRows();
    browser.categoryList.selectRow (browser.categoryModel.categories.indexOf ("User"));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return browser.presetModel.presets.size() == 2; }));
    const auto before = presets.getCurrentPreset();

    for (int row = 0; row < 2; ++row)
    {
        // Each row is pressed through its row component, the way a user would pick a preset in the
        // browser.
        auto* item = browser.presetList.getComponentForRowNumber (row);
        ASSERT_NE (item, nullptr);
        SyntheticMouse (*item).press ({ 20.0f, 9.0f });
    }

    // A dialog result that failed and names no file produces a warning with the generic wording
    // instead of a file name.
    presets.onDialogSaveFinished ({}, juce::Result::fail ("the file dialog answered \"(null)\" instead of the full path of a file"));

    EXPECT_EQ (shown.joinIntoString ("\n"),
               "Preset not loaded: \"Empty.zubo\" could not be loaded: empty.\n"
               "Preset not loaded: \"Notes.zubo\" could not be loaded: it is not a preset of this plug-in.\n"
               "Preset not saved: The preset could not be saved: the file dialog answered \"(null)\" instead of the full path of a file.");
    // After both failed loads the current preset is still the one from before, and the state holds
    // no current-preset child.
    EXPECT_EQ (presets.getCurrentPreset().file.getFullPathName(), before.file.getFullPathName());
    EXPECT_FALSE (state().getChildWithName (PresetManager::CurrPresetTreeId).isValid());
}

// Stepping to the next preset passes over a file named like a preset that holds no state of this
// plug-in, as it passes over every preset that cannot be loaded.
TEST_F (EditorTest, SteppingPassesOverAFileThatHoldsNoState)
{
    openEditor();
    auto& presets = *processor->presetManager;
    const auto user = presets.presetFolder.getChildFile ("User");
    ASSERT_TRUE (presets.savePreset (user.getChildFile ("A.zubo")).wasOk());
    // B sits between A and C but holds only text, so stepping forward from A must pass over it.
    ASSERT_TRUE (user.getChildFile ("B.zubo").replaceWithText ("Notes for the mix, not a preset.\n"));
    ASSERT_TRUE (presets.savePreset (user.getChildFile ("C.zubo")).wasOk());
    presets.loadPreset ({ user.getChildFile ("A.zubo"), PresetManager::UserCat });
    ASSERT_EQ (presets.getCurrentPreset().file.getFileName(), "A.zubo");

    // One step forward from A ends on C.
    view().nextPresetButton.onClick();

    EXPECT_EQ (presets.getCurrentPreset().file.getFileName(), "C.zubo");
}
