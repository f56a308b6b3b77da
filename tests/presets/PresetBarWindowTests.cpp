// The preset widgets in a real X window, operated with real pointer events from outside the
// process (xdotool). These tests need a display: ctest runs them under xvfb-run; without one
// they are skipped.
#include "PresetComponent.h"
#include "PresetTestHelpers.h"
#include "RealWindow.h"
#include "ZUVPresetButton.h"

using namespace PresetTest;

namespace
{
/** A window with the preset strip, the browser, a press button and a toggle, over a library of
    three presets. */
struct PresetBarWindow : juce::Component
{
    PresetBarWindow()
        : folder (freshPresetFolder()),
          files { writePreset (folder, "User/A.zubo"), writePreset (folder, "User/B.zubo"), writePreset (folder, "User/C.zubo") },
          rig (folder),
          browser (*rig.manager),
          strip (*rig.manager, browser)
    {
        hint = std::make_unique<juce::Label>();
        addAndMakeVisible (*hint);
        hint->setBounds (10, 300, 300, 20);

        addAndMakeVisible (strip);
        strip.setBounds (105, 20, 310, 17);
        addChildComponent (browser);
        browser.setBounds (104, 40, 311, 259);
        browser.setTextColour (juce::Colours::white);
        browser.setHighlightColour (juce::Colours::yellow);

        addAndMakeVisible (button);
        button.setId (2);
        button.setBounds (440, 20, 16, 16);
        button.onClick = [this] { ++clicks; };

        addAndMakeVisible (toggle);
        toggle.setId (ZUVPresetToggleButton::soloId);
        toggle.setBounds (20, 20, 18, 18);

        setOpaque (true);
        setSize (520, 330);
        addToDesktop (0);
        setTopLeftPosition (60, 60);
        setVisible (true);
    }

    ~PresetBarWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    /** Moves the pointer (no button held) and waits until the target is the component under it. */
    void moveTo (juce::Component& target, juce::Point<int> local)
    {
        ASSERT_TRUE (real->moveTo (target, local));
        ASSERT_TRUE (real->waitFor ([&target] { return RealWindow::pointer().getComponentUnderMouse() == &target; }));
    }

    /** Moves the pointer onto the window's own background. */
    void moveAway() { moveTo (*this, { 300, 200 }); }

    /** Moves the pointer while a button is held; the caller waits for what the drag changes. */
    void dragTo (juce::Component& target, juce::Point<int> local) { ASSERT_TRUE (real->moveTo (target, local)); }

    void press() { ASSERT_TRUE (real->press()); }
    void release() { ASSERT_TRUE (real->release()); }

    void clickAt (juce::Component& target, juce::Point<int> local)
    {
        moveTo (target, local);
        press();
        release();
    }

    bool waitFor (const std::function<bool()>& condition) const { return real->waitFor (condition); }

    std::unique_ptr<RealWindow> real;
    juce::File folder;
    juce::File files[3];
    Rig rig;
    std::unique_ptr<juce::Label> hint;
    PresetWindow browser;
    PresetCombo strip;
    ZUVPresetButton button { hint, "save preset" };
    ZUVPresetToggleButton toggle { hint };
    int clicks = 0;
};

class PresetBarInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = RealWindow::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        // Before anything in this process connects to the display.
        ASSERT_TRUE (RealWindow::prepareDisplay());

        window = std::make_unique<PresetBarWindow>();
        window->real = std::make_unique<RealWindow> (*window);
        ASSERT_TRUE (window->real->waitUntilShown());

        // The window is on screen and takes pointer events once hovering a button shows its hint.
        auto& w = *window;
        w.moveTo (w.button, { 8, 8 });
        ASSERT_TRUE (w.waitFor ([&w] { return w.hint->getText() == "save preset"; }));
        w.moveAway();
        ASSERT_TRUE (w.waitFor ([&w] { return w.hint->getText().isEmpty(); }));
    }

    void TearDown() override
    {
        window.reset();
    }

    std::unique_ptr<PresetBarWindow> window;
};
} // namespace

TEST_F (PresetBarInWindow, HoverWritesHintsAndPressesAct)
{
    auto& w = *window;

    w.moveTo (w.button, { 8, 8 });
    ASSERT_TRUE (w.waitFor ([&] { return w.hint->getText() == "save preset"; }));
    w.press();
    EXPECT_EQ (w.clicks, 1);
    w.release();
    EXPECT_EQ (w.clicks, 1);
    EXPECT_EQ (w.hint->getText(), "save preset");

    w.moveTo (w.toggle, { 9, 9 });
    ASSERT_TRUE (w.waitFor ([&] { return w.hint->getText() == "solo off"; }));

    w.moveTo (w.strip, { 200, 8 });
    ASSERT_TRUE (w.waitFor ([&] { return w.hint->getText().isEmpty(); }));
    EXPECT_EQ (w.clicks, 1);
}

// A press on the toggle flips it only when it is released over the toggle.
TEST_F (PresetBarInWindow, ToggleFlipsOnReleaseInsideOnly)
{
    auto& w = *window;
    juce::StringArray hintsWhenToggled;
    w.toggle.onToggled = [&] { hintsWhenToggled.add (w.hint->getText()); };

    struct Case { juce::Point<int> releaseAt; bool flips; };

    const Case cases[] {
        { { 9, 9 }, true },     // released where pressed
        { { 60, 9 }, false },   // dragged off before release
        { { 16, 2 }, true },    // released elsewhere on the toggle
        { { 9, 40 }, false },
    };

    bool expected = false;
    juce::StringArray expectedHints;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseAt.toString());

        w.moveTo (w.toggle, { 9, 9 });
        w.press();
        w.dragTo (w.toggle, c.releaseAt);

        if (! c.flips) // dragged off: the button shows itself released
        {
            ASSERT_TRUE (w.waitFor ([&] { return ! w.toggle.isDown(); }));
        }

        w.release();

        if (c.flips)
        {
            expected = ! expected;
            expectedHints.add (expected ? "solo on" : "solo off");
        }

        EXPECT_EQ (w.toggle.getToggleState(), expected);
        EXPECT_EQ (hintsWhenToggled.joinIntoString (","), expectedHints.joinIntoString (","));

        w.moveAway();
    }
}

// The strip opens and closes the browser and steps; a row of the browser loads its preset.
TEST_F (PresetBarInWindow, StripAndBrowserRespondToClicks)
{
    auto& w = *window;
    auto& manager = *w.rig.manager;

    w.clickAt (w.strip, { 200, 8 });
    ASSERT_TRUE (w.waitFor ([&] { return w.browser.isVisible(); }));

    w.browser.categoryList.selectRow (w.browser.categoryModel.categories.indexOf ("User"));
    auto* row = w.browser.presetList.getComponentForRowNumber (1);
    ASSERT_NE (row, nullptr);
    w.clickAt (*row, { 30, 9 });
    ASSERT_TRUE (w.waitFor ([&] { return describe (manager.getCurrentPreset()) == "User/B"; }));
    EXPECT_EQ (describe (w.strip.currentPreset), "User/B");
    EXPECT_EQ (w.browser.presetList.getSelectedRow(), 1);

    w.clickAt (w.strip, { 38, 8 }); // next step zone
    ASSERT_TRUE (w.waitFor ([&] { return describe (w.strip.currentPreset) == "User/C"; }));
    EXPECT_EQ (w.browser.presetList.getSelectedRow(), 2);
    EXPECT_TRUE (w.browser.isVisible());

    w.clickAt (w.strip, { 18, 8 }); // previous step zone
    ASSERT_TRUE (w.waitFor ([&] { return describe (w.strip.currentPreset) == "User/B"; }));

    w.clickAt (w.strip, { 300, 8 });
    ASSERT_TRUE (w.waitFor ([&] { return ! w.browser.isVisible(); }));
}
