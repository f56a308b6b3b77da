// The amount and wet-dry pad driven as a user drives it: presses, drags with and without
// modifier keys, double-clicks and hovers on a real pad bound to a real processor.
#include "ControlTestSupport.h"
#include "JoystickControl.h"
#include "PaintedImages.h"
#include "SyntheticMouse.h"
#include "ZuboAudioColours.h"

using namespace ControlTests;
using PaintedImages::paintToImage;

namespace
{
// Exercises a JoystickControl bound to a real processor's amount and wet-dry parameters, through
// synthetic pointer events and direct calls to its mouse handlers. Each PadTest builds a fresh
// processor, hint label and 370 by 370 pad. It records every onValuesChanged callback in reports
// as a Report, then paints once so thumbCentre is set before anything presses near it. Helpers
// that change parameters repaint for the same reason, so a test must paint before it aims at the
// thumb after values or solo change. Table-driven cases share one fixture, so each iteration
// resets the state it relies on. A separate test paints the background alone and checks that it
// lets clicks through.
struct Report
{
    // Amount and wet-dry as the pad reports them: whole percentages in 0 to 100, compared against
    // juce::roundToInt of the raw values (53.1 is reported as 53); a hover leave reports 0, 0.
    int x, y;
    // False only in the report sent when the pointer stops hovering the thumb.
    bool active;
    // Exact comparison of all three fields, so EXPECT_EQ can check a whole report at once.
    bool operator== (const Report& o) const { return x == o.x && y == o.y && active == o.active; }
};

class PadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        hint = std::make_unique<juce::Label>();
        pad = std::make_unique<JoystickControl> (processor->parameterManager, "minMaxId", "dryWetId", hint);
        pad->setSize (370, 370);
        pad->setVisible (true);
        // The callback captures this and appends to the fixture's reports, which only
        // WholePixelPositionsMapToPercent clears; other tests read back(), the latest report.
        pad->onValuesChanged = [this] (int x, int y, bool active) { reports.push_back ({ x, y, active }); };
        paintPad();
    }

    void TearDown() override
    {
        // The pad is bound to the processor's parameter manager, so it is destroyed first and
        // never outlives the parameters it listens to.
        pad.reset();
        processor.reset();
    }

    /** Paints the pad as the editor would; the hit area follows the painted thumb. */
    juce::Image paintPad() { return paintToImage (*pad); }

    // Takes raw values in percent, not normalised ones, and repaints so thumbCentre moves to the
    // new position before the next press.
    void setValues (float amount, float wetDry)
    {
        processor->parameterManager.setRawValue ("minMaxId", amount);
        processor->parameterManager.setRawValue ("dryWetId", wetDry);
        paintPad();
    }

    float amount() { return raw (*processor, "minMaxId"); }
    float wetDry() { return raw (*processor, "dryWetId"); }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<juce::Label> hint;
    std::unique_ptr<JoystickControl> pad;
    std::vector<Report> reports;
};

// macCommand is built from the pad's own macCommandKey flag, so the Mac cases mean the same on any
// host keyboard.
const juce::ModifierKeys none, ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier),
    macCommand (JoystickControl::macCommandKey);
}

TEST_F (PadTest, ThumbIsPaintedWhereTheParametersAre)
{
    struct Case { int w, h; float amount, wetDry; bool solo; float cx, cy; };
    const Case cases[] {
        { 370, 370,   0.0f,   0.0f, false,  10.75f, 360.75f },
        { 370, 370, 100.0f, 100.0f, false, 360.75f,  10.75f },
        { 370, 370,  50.0f,  50.0f, false, 185.75f, 185.75f },
        { 370, 370,  30.0f,  20.0f, true,  115.75f,  10.75f },   // solo: drawn at the top edge
        { 370, 295,  50.0f,  50.0f, false, 185.75f, 147.75f },   // tweak panel open
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " " + juce::String (c.amount) + "/" + juce::String (c.wetDry));
        pad->setSize (c.w, c.h);
        // Set per case and not reset afterwards; the last case leaves solo off.
        pad->soloActive = c.solo;
        processor->parameterManager.setRawValue ("minMaxId", c.amount);
        processor->parameterManager.setRawValue ("dryWetId", c.wetDry);
        const auto image = paintPad();

        EXPECT_FLOAT_EQ (pad->thumbCentre.x, c.cx);
        EXPECT_FLOAT_EQ (pad->thumbCentre.y, c.cy);
        EXPECT_EQ (image.getPixelAt ((int) c.cx, (int) c.cy), ZuboAudioColours::sliderThumb);
        // Nine pixels left of the centre is still fully opaque, which is where the thumb's outline
        // lies.
        EXPECT_EQ (image.getPixelAt ((int) c.cx - 9, (int) c.cy).getAlpha(), 255) << "outline";
        // The probe moves 14 px towards the pad's middle (up when the centre is below 185, down
        // otherwise), so it stays on the pad; alpha 0 there shows the thumb ends within 14 px.
        EXPECT_EQ (image.getPixelAt ((int) c.cx, (int) c.cy + (c.cy > 185.0f ? -14 : 14)).getAlpha(), 0) << "nothing beyond the thumb";
    }
}

// The grab radius is strictly under 10 px: 10.0 misses; (7, 7.1) is sqrt(99.41) = 9.97 and grabs;
// (7.1, 7.1) is sqrt(100.82) = 10.04 and misses. Control grabs from any distance.
TEST_F (PadTest, PressGrabsTheThumbWithinTenPixelsOrAnywhereWithControl)
{
    struct Case { float dx, dy; juce::ModifierKeys mods; bool grabs; };
    const Case cases[] {
        { 9.9f, 0.0f, none, true },
        { 10.0f, 0.0f, none, false },
        { 0.0f, -9.9f, none, true },
        { 7.0f, 7.1f, none, true },      // 9.97 px away
        { 7.1f, 7.1f, none, false },     // 10.04 px away
        { 120.0f, 90.0f, none, false },
        { 120.0f, 90.0f, ctrl, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + "," + juce::String (c.dy) + " mods " + juce::String (c.mods.getRawFlags()));
        // Reset every iteration, because a grabbing press has moved both values, and repaint so
        // the offsets are measured from a centre at 50/50.
        setValues (50.0f, 50.0f);
        SyntheticMouse pointer (*pad);
        const auto p = pad->thumbCentre + juce::Point<float> (c.dx, c.dy);
        pointer.press (p, c.mods);

        EXPECT_EQ (pad->dragging, c.grabs);
        if (c.grabs)
        {
            // The thumb jumps to the pointer's whole pixel.
            const auto px = (float) juce::roundToInt (p.x), py = (float) juce::roundToInt (p.y);
            // The mapping is (pixel - 9.5) / 351 * 100. For example 185.75 + 9.9 = 195.65 rounds
            // to 196, giving 53.13; the 0.051 tolerance allows for the stored value being a tenth,
            // as 53.1 in the next test shows.
            EXPECT_NEAR (amount(), (px - 9.5f) / 351.0f * 100.0f, 0.051f);
            // Y counts from the top, so the same fraction is taken from 1 before scaling.
            EXPECT_NEAR (wetDry(), (1.0f - (py - 9.5f) / 351.0f) * 100.0f, 0.051f);
        }
        else
        {
            EXPECT_EQ (amount(), 50.0f);
            EXPECT_EQ (wetDry(), 50.0f);
        }
        // Released so the next iteration does not start in the middle of a drag.
        pointer.release (p, c.mods);
    }
}

// A press at (p, 370 - p) puts both axes the same distance from their zero, so one value serves
// both: 196 gives (196 - 9.5) / 351 * 100 = 53.13, stored as 53.1 and reported as 53. Pixels 0 and
// 9 clamp to 0, and 361 and 370 clamp to 100.
TEST_F (PadTest, WholePixelPositionsMapToPercent)
{
    struct Case { int position; float value; int reported; };
    const Case cases[] { { 0, 0.0f, 0 }, { 9, 0.0f, 0 }, { 10, 0.1f, 0 }, { 185, 50.0f, 50 },
                         { 196, 53.1f, 53 }, { 361, 100.0f, 100 }, { 370, 100.0f, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        // Cleared so front() is the first report of this press, not of an earlier case.
        reports.clear();
        SyntheticMouse pointer (*pad);
        // Horizontal: x is the amount. Vertical: y counts from the top, so wet-dry is mirrored.
        pointer.press ({ (float) c.position, (float) (370 - c.position) }, ctrl);
        EXPECT_NEAR (amount(), c.value, 1.0e-4f);
        EXPECT_NEAR (wetDry(), c.value, 1.0e-4f);
        ASSERT_FALSE (reports.empty());
        EXPECT_EQ (reports.front(), (Report { c.reported, c.reported, true }));
        pointer.release ({ (float) c.position, (float) (370 - c.position) });
    }
}

TEST_F (PadTest, ModifierKeysHoldOneAxisOnEitherKeyboard)
{
    // By default the roles follow the keyboard the pad detects; the cases then override them to
    // test both layouts on any host.
    EXPECT_EQ (pad->modifierRoles.holdAmount, JoystickControl::modifierRolesFor (JoystickControl::hasMacKeyboard).holdAmount);

    struct Case { bool mac; juce::ModifierKeys mods; bool movesAmount, movesWetDry; };
    // On both keyboards control holds wet-dry. The other hold-amount key is command on a Mac and
    // shift elsewhere, and both together hold both axes; shift does nothing on a Mac.
    const Case cases[] {
        { true,  none,                   true,  true },
        { true,  ctrl,                   true,  false },
        { true,  macCommand,             false, true },
        { true,  ctrl.withFlags (JoystickControl::macCommandKey), false, false },
        { true,  shift,                  true,  true },
        { false, none,                   true,  true },
        { false, ctrl,                   true,  false },
        { false, shift,                  false, true },
        { false, ctrl.withFlags (juce::ModifierKeys::shiftModifier), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mac ? "mac " : "other ") + juce::String (c.mods.getRawFlags()));
        pad->modifierRoles = JoystickControl::modifierRolesFor (c.mac);
        setValues (50.0f, 50.0f);

        SyntheticMouse pointer (*pad);
        // The press carries no modifiers and lands on the thumb. It may still move the values
        // slightly, because 185.75 rounds to pixel 186, so the before-values are read after it.
        pointer.press (pad->thumbCentre);
        const auto amountBefore = amount(), wetDryBefore = wetDry();
        // Only the drag carries the modifiers. (80, 300) is far from the centre on both axes, so
        // any axis left free is bound to change.
        pointer.dragTo ({ 80.0f, 300.0f }, c.mods);

        EXPECT_EQ (amount() != amountBefore, c.movesAmount);
        EXPECT_EQ (wetDry() != wetDryBefore, c.movesWetDry);
        // The report always carries both current values.
        EXPECT_EQ (reports.back(), (Report { juce::roundToInt (amount()), juce::roundToInt (wetDry()), true }));
        pointer.release ({ 80.0f, 300.0f });
    }
}

// The press at (300, 60) jumps to amount (300 - 9.5) / 351 = 82.8% and wet-dry (1 - 50.5 / 351) =
// 85.6%. The control-drag to x 40 gives 30.5 / 351 = 8.7% while wet-dry stays fixed.
TEST_F (PadTest, ControlPressAnywhereThenControlDragMovesOnlyTheAmount)
{
    SyntheticMouse pointer (*pad);
    pointer.press ({ 300.0f, 60.0f }, ctrl);
    const auto heldWetDry = wetDry();
    EXPECT_GT (amount(), 80.0f);
    EXPECT_GT (heldWetDry, 80.0f);

    pointer.dragTo ({ 40.0f, 330.0f }, ctrl);
    EXPECT_LT (amount(), 10.0f);
    EXPECT_EQ (wetDry(), heldWetDry);
    pointer.release ({ 40.0f, 330.0f });
}

TEST_F (PadTest, OnlyAGrabbingPressSendsOneGesturePerParameter)
{
    auto* x = processor->parameterManager.apvts->getParameter ("minMaxId");
    auto* y = processor->parameterManager.apvts->getParameter ("dryWetId");
    // Records the parameter index of each begin and end gesture on the two parameters, in the
    // order they arrive.
    GestureCounter gestures ({ x, y });
    const std::vector<int> both { x->getParameterIndex(), y->getParameterIndex() };

    SyntheticMouse pointer (*pad);
    pointer.press (pad->thumbCentre);
    // A grabbing press begins a gesture for amount, then one for wet-dry. The drags add none,
    // since begins is still exactly this pair at the end.
    EXPECT_EQ (gestures.begins, both);
    pointer.dragTo ({ 100.0f, 100.0f });
    pointer.dragTo ({ 120.0f, 140.0f });
    pointer.release ({ 120.0f, 140.0f });
    EXPECT_EQ (gestures.ends, both);

    // Repainted because the drag moved the thumb to about (120, 140); without this the hit test
    // would use the old position.
    paintPad();
    pointer.click ({ 360.0f, 360.0f });     // off the thumb
    EXPECT_EQ (gestures.begins, both);
    EXPECT_EQ (gestures.ends, both);
}

TEST_F (PadTest, DoubleClickOnTheThumbResetsToTheRecordsDefaults)
{
    // The record's default decides, not the value the host was told at registration.
    processor->parameterManager.params.at ("minMaxId").defaultValue = 30.0f;

    struct Case { bool solo; bool onThumb; float amount, wetDry; };
    const Case cases[] { { false, true, 30.0f, 50.0f }, { true, true, 30.0f, 50.0f }, { false, false, 80.0f, 20.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.solo ? "solo " : "") + (c.onThumb ? "on thumb" : "off thumb"));
        pad->soloActive = c.solo;
        // Also repaints, so thumbCentre sits at 80/20 for the on-thumb cases.
        setValues (80.0f, 20.0f);

        auto* x = processor->parameterManager.apvts->getParameter ("minMaxId");
        auto* y = processor->parameterManager.apvts->getParameter ("dryWetId");
        GestureCounter gestures ({ x, y });

        const auto p = c.onThumb ? pad->thumbCentre : juce::Point<float> (300.0f, 300.0f);
        // Calls the handler directly with an event whose click count is 2. A reset on the thumb
        // restores wet-dry to 50 even in solo, sends no gestures, and a double-click off the thumb
        // changes nothing.
        pad->mouseDoubleClick (SyntheticMouse (*pad).at (p, {}, 2));

        EXPECT_EQ (amount(), c.amount);
        EXPECT_EQ (wetDry(), c.wetDry);
        EXPECT_TRUE (gestures.begins.empty());
    }
}

TEST_F (PadTest, SoloFreezesWetDry)
{
    setValues (50.0f, 70.0f);
    pad->soloActive = true;
    // Repainted after solo is turned on, because solo moves the thumb to the top edge and the
    // press must find it there.
    paintPad();

    SyntheticMouse pointer (*pad);
    pointer.press (pad->thumbCentre);
    pointer.dragTo ({ 300.0f, 300.0f });

    EXPECT_GT (amount(), 80.0f);
    // The drag towards y 300 would lower wet-dry without solo; it stays at 70, and the report
    // carries the frozen 70.
    EXPECT_EQ (wetDry(), 70.0f);
    EXPECT_EQ (reports.back(), (Report { juce::roundToInt (amount()), 70, true }));
    pointer.release ({ 300.0f, 300.0f });
}

TEST_F (PadTest, HoveringTheThumbShowsTheValuesAndTheHint)
{
    setValues (42.0f, 61.0f);
    SyntheticMouse pointer (*pad);

    // Three pixels off the centre is within the grab radius, so this counts as hovering the thumb.
    pad->mouseMove (pointer.at (pad->thumbCentre + juce::Point<float> (3.0f, 0.0f)));
    EXPECT_TRUE (pad->hovered);
    EXPECT_EQ (hint->getText(), "sets the compression amount and dry-wet balance");
    EXPECT_EQ (reports.back(), (Report { 42, 61, true }));

    // Leaving the thumb clears the hint and reports 0, 0 with active false.
    pad->mouseMove (pointer.at ({ 20.0f, 20.0f }));
    EXPECT_FALSE (pad->hovered);
    EXPECT_EQ (hint->getText(), "");
    EXPECT_EQ (reports.back(), (Report { 0, 0, false }));

    // A release ends the hover without a move.
    pad->mouseMove (pointer.at (pad->thumbCentre));
    pointer.click (pad->thumbCentre);
    EXPECT_FALSE (pad->hovered);
    EXPECT_EQ (reports.back(), (Report { 0, 0, false }));
}

TEST_F (PadTest, PressAndReleaseGoOnToTheParent)
{
    struct Parent : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override { downs.push_back (e.position); }
        void mouseUp (const juce::MouseEvent& e) override   { ups.push_back (e.position); }
        std::vector<juce::Point<float>> downs, ups;
    } parent;

    parent.setSize (520, 644);
    parent.addAndMakeVisible (*pad);
    pad->setTopLeftPosition (75, 149);

    SyntheticMouse pointer (*pad);
    pointer.click ({ 300.0f, 20.0f });
    pointer.click (pad->thumbCentre);

    // The parent receives both clicks, on and off the thumb, in its own coordinates: the pad's
    // offset (75, 149) turns (300, 20) into (375, 169).
    const std::vector<juce::Point<float>> expected { { 375.0f, 169.0f }, pad->thumbCentre + juce::Point<float> (75.0f, 149.0f) };
    EXPECT_EQ (parent.downs, expected);
    EXPECT_EQ (parent.ups, expected);
    // Detached before the local parent goes out of scope; the pad itself lives on in the fixture
    // until TearDown.
    parent.removeChildComponent (pad.get());
}

TEST_F (PadTest, ParameterChangesFromAnyThreadRepaintOnTheMessageThread)
{
    // Counts repaint requests on the pad and flags any request made off the message thread.
    auto& probe = RepaintProbe::install (*pad);
    auto* amountParameter = processor->parameterManager.apvts->getParameter ("minMaxId");

    amountParameter->setValueNotifyingHost (0.2f);
    EXPECT_GE (probe.requests.load(), 1) << "a change on the message thread repaints at once";

    probe.requests = 0;
    // The 200 changes on a worker thread must not repaint there; the test pumps messages until at
    // least one repaint reaches the message thread.
    std::thread automation ([amountParameter]
    {
        for (int i = 0; i < 200; ++i)
            amountParameter->setValueNotifyingHost ((float) (i % 100) / 100.0f);
    });
    automation.join();

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return probe.requests.load() > 0; }));
    EXPECT_FALSE (probe.offMessageThread.load());
}

// A change from a worker leaves a repaint pending, then the pad is destroyed before messages are
// pumped. Reaching SUCCEED without a crash is the whole check.
TEST_F (PadTest, APendingRepaintOutlivingThePadDoesNothing)
{
    auto* amountParameter = processor->parameterManager.apvts->getParameter ("minMaxId");
    std::thread automation ([amountParameter] { amountParameter->setValueNotifyingHost (0.7f); });
    automation.join();

    pad.reset();
    TestSupport::pumpMessages (20);
    SUCCEED();
}

TEST (PadBackground, FrameAndCrosshairFadeTowardsTheEdgesAndClicksPassThrough)
{
    JoystickControl::JoystickBackground background;
    background.setSize (370, 370);
    const auto image = paintToImage (background);
    const juce::Colour grey (0xFF424242);

    struct Probe { int x, y; bool opaque; };
    // Frame pixels on all four edges and crosshair pixels near the centre are opaque grey;
    // crosshair pixels near the edges have faded below alpha 40.
    const Probe probes[] {
        { 0, 100, true }, { 369, 100, true }, { 100, 0, true }, { 100, 369, true },     // frame
        { 184, 180, true }, { 184, 190, true }, { 180, 185, true }, { 190, 185, true }, // near the centre
        { 184, 12, false }, { 184, 366, false }, { 12, 185, false }, { 366, 185, false }, // faded out
        { 185, 100, false }, { 100, 184, false },  // the bars are one pixel wide, left of and on the centre
    };

    for (const auto& p : probes)
    {
        const auto pixel = image.getPixelAt (p.x, p.y);
        if (p.opaque)
        {
            EXPECT_GT (pixel.getAlpha(), 230) << p.x << "," << p.y;
            EXPECT_NEAR (pixel.getRed(), grey.getRed(), 2) << p.x << "," << p.y;
        }
        else
        {
            EXPECT_LT (pixel.getAlpha(), 40) << p.x << "," << p.y;
        }
    }

    // Both start true, so false results show the call actually wrote them.
    bool allowsClickOnSelf = true, allowsClickOnChildren = true;
    background.getInterceptsMouseClicks (allowsClickOnSelf, allowsClickOnChildren);
    EXPECT_FALSE (allowsClickOnSelf);
    EXPECT_FALSE (allowsClickOnChildren);
}
