// The preset widgets in a real X window, operated with real pointer events from outside the
// process (xdotool). These tests need a display: ctest runs them under xvfb-run; without one
// they are skipped.
#include "PresetComponent.h"
#include "PresetTestHelpers.h"
#include "ZUVPresetButton.h"

#include <dlfcn.h>

using namespace PresetTest;

namespace
{
/** Runs a command while this process keeps handling its events; true when it succeeded. */
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return false;

    if (! TestSupport::pumpUntil ([&process] { return ! process.isRunning(); }, 10000))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return run (command);
}

/** A second connection to the display, beside JUCE's own, for two chores:

    - A bare virtual X server has no window manager, and so none of the atoms a window manager
      defines. JUCE looks some of them up (without creating them) when it first connects and
      later hands them to the server as they are; a missing one is 0, which the server refuses
      with an error that ends the process. This connection creates them first, and stays open,
      since the server forgets its atoms whenever its last client goes.
    - JUCE reads X events when its connection's socket becomes readable. Events that Xlib has
      already pulled into its queue while waiting for some reply (painting does that) wait there
      until more data arrives, which in a test that waits for them may be never. Changing a
      property of the window makes the server send JUCE an event, so that it drains its queue. */
class SideConnection
{
public:
    static SideConnection& get()
    {
        static SideConnection connection;
        return connection;
    }

    bool isOpen() const { return display != nullptr; }

    void nudge (const juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (display == nullptr || peer == nullptr)
            return;

        const long value = ++nudges;
        changeProperty (display, (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), nudgeAtom,
                        19 /* XA_INTEGER */, 32, 0 /* PropModeReplace */, &value, 1);
        flush (display);
    }

private:
    SideConnection()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW);

        if (x11 == nullptr)
            return;

        const auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (x11, "XInternAtom"));
        changeProperty = reinterpret_cast<ChangeProperty> (dlsym (x11, "XChangeProperty"));
        flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));

        if (openDisplay == nullptr || internAtom == nullptr || changeProperty == nullptr || flush == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL" })
            internAtom (display, name, 0);

        nudgeAtom = internAtom (display, "QUMA_TEST_NUDGE", 0);
    }

    using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const void*, int);

    void* display = nullptr;
    ChangeProperty changeProperty = nullptr;
    int (*flush) (void*) = nullptr;
    unsigned long nudgeAtom = 0;
    long nudges = 0;
};

/** The window whose events the tests wait for. */
juce::Component* windowUnderTest = nullptr;

/** Waits, handling events, until the condition holds; generous, for slow sanitizer builds. */
bool waitFor (std::function<bool()> condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (windowUnderTest != nullptr)
            SideConnection::get().nudge (*windowUnderTest);

        TestSupport::pumpMessages (10);
    }

    return true;
}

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

    /** Screen coordinates of a point of a child, as integers for xdotool. */
    juce::StringArray at (juce::Component& child, juce::Point<int> local) const
    {
        const auto p = child.localPointToGlobal (local);
        return { juce::String (p.x), juce::String (p.y) };
    }

    /** Each step below waits until this process has handled the events it caused, so that no
        step overtakes the previous one however slowly the process runs. */
    static juce::MouseInputSource pointer() { return juce::Desktop::getInstance().getMainMouseSource(); }

    /** Moves the pointer (no button held) and waits until the target is the component under it. */
    void moveTo (juce::Component& target, juce::Point<int> local)
    {
        auto args = juce::StringArray { "mousemove" };
        args.addArray (at (target, local));
        ASSERT_TRUE (xdotool (args));
        ASSERT_TRUE (waitFor ([&target] { return pointer().getComponentUnderMouse() == &target; }));
    }

    /** Moves the pointer onto the window's own background. */
    void moveAway() { moveTo (*this, { 300, 200 }); }

    /** Moves the pointer while a button is held; the caller waits for what the drag changes. */
    void dragTo (juce::Component& target, juce::Point<int> local)
    {
        auto args = juce::StringArray { "mousemove" };
        args.addArray (at (target, local));
        ASSERT_TRUE (xdotool (args));
    }

    void press()
    {
        ASSERT_TRUE (xdotool ({ "mousedown", "1" }));
        ASSERT_TRUE (waitFor ([] { return pointer().isDragging(); }));
    }

    void release()
    {
        ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
        ASSERT_TRUE (waitFor ([] { return ! pointer().isDragging(); }));
    }

    void clickAt (juce::Component& target, juce::Point<int> local)
    {
        moveTo (target, local);
        press();
        release();
    }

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
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        if (! xdotool ({ "version" }))
            GTEST_SKIP() << "needs xdotool";

        // Before anything in this process connects to the display.
        ASSERT_TRUE (SideConnection::get().isOpen());

        window = std::make_unique<PresetBarWindow>();
        windowUnderTest = window.get();
        ASSERT_TRUE (waitFor ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        // The window is on screen and takes pointer events once hovering a button shows its hint.
        auto& w = *window;
        w.moveTo (w.button, { 8, 8 });
        ASSERT_TRUE (waitFor ([&w] { return w.hint->getText() == "save preset"; }));
        w.moveAway();
        ASSERT_TRUE (waitFor ([&w] { return w.hint->getText().isEmpty(); }));
    }

    void TearDown() override
    {
        windowUnderTest = nullptr;
        window.reset();
    }

    std::unique_ptr<PresetBarWindow> window;
};
} // namespace

TEST_F (PresetBarInWindow, HoverWritesHintsAndPressesAct)
{
    auto& w = *window;

    w.moveTo (w.button, { 8, 8 });
    ASSERT_TRUE (waitFor ([&] { return w.hint->getText() == "save preset"; }));
    w.press();
    EXPECT_EQ (w.clicks, 1);
    w.release();
    EXPECT_EQ (w.clicks, 1);
    EXPECT_EQ (w.hint->getText(), "save preset");

    w.moveTo (w.toggle, { 9, 9 });
    ASSERT_TRUE (waitFor ([&] { return w.hint->getText() == "solo off"; }));

    w.moveTo (w.strip, { 200, 8 });
    ASSERT_TRUE (waitFor ([&] { return w.hint->getText().isEmpty(); }));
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
            ASSERT_TRUE (waitFor ([&] { return ! w.toggle.isDown(); }));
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
    ASSERT_TRUE (waitFor ([&] { return w.browser.isVisible(); }));

    w.browser.categoryList.selectRow (w.browser.categoryModel.categories.indexOf ("User"));
    auto* row = w.browser.presetList.getComponentForRowNumber (1);
    ASSERT_NE (row, nullptr);
    w.clickAt (*row, { 30, 9 });
    ASSERT_TRUE (waitFor ([&] { return describe (manager.currentPreset) == "User/B"; }));
    EXPECT_EQ (describe (w.strip.currentPreset), "User/B");
    EXPECT_EQ (w.browser.presetList.getSelectedRow(), 1);

    w.clickAt (w.strip, { 38, 8 }); // next step zone
    ASSERT_TRUE (waitFor ([&] { return describe (w.strip.currentPreset) == "User/C"; }));
    EXPECT_EQ (w.browser.presetList.getSelectedRow(), 2);
    EXPECT_TRUE (w.browser.isVisible());

    w.clickAt (w.strip, { 18, 8 }); // previous step zone
    ASSERT_TRUE (waitFor ([&] { return describe (w.strip.currentPreset) == "User/B"; }));

    w.clickAt (w.strip, { 300, 8 });
    ASSERT_TRUE (waitFor ([&] { return ! w.browser.isVisible(); }));
}
