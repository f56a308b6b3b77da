// The tweak button's film strip runs, started as the editor starts them: a click starts a 16 ms
// timer unless a run is under way.
#include "CalibrateButton.h"
#include "ControlTestSupport.h"
#include "PaintedImages.h"
#include "SyntheticMouse.h"

using namespace ControlTests;
using PaintedImages::paintToImage;

namespace
{
// Wraps a button with the editor's click handling: during a run a click does nothing, and
// otherwise it counts a toggle and starts the timer at frameIntervalMs.
struct ButtonWithEditorClick
{
    ButtonWithEditorClick (int frame, int step)
    {
        button.setSize (86, 28);
        button.setVisible (true);
        button.currentFrame = frame;
        button.frameStep = step;
        button.onClick = [this]
        {
            if (button.animating)
                return;
            ++toggles;
            button.startTimer (CalibrateButton::frameIntervalMs);
        };

        // Every repaint shows the frame at that moment; keep each new frame once.
        probe.onRequest = [this]
        {
            if (frames.empty() || frames.back() != button.currentFrame)
                frames.push_back (button.currentFrame);
        };
        // The start frame is recorded up front, so the list begins with it even if the first
        // repaint already shows the next frame.
        frames.push_back (frame);
    }

    void click()
    {
        SyntheticMouse (button).click ({ 40.0f, 14.0f });
    }

    CalibrateButton button;
    // Declared after button, so the button already exists when the probe is installed on it; from
    // then on the button owns the probe.
    RepaintProbe& probe = RepaintProbe::install (button);
    std::vector<int> frames;
    int toggles = 0;
};

// Every frame from one end to the other, both ends included, counting in either direction: range
// (0, 13) is 0, 1, ..., 13, fourteen frames.
std::vector<int> range (int from, int to)
{
    std::vector<int> v;
    for (int f = from; f != to; f += (to > from ? 1 : -1))
        v.push_back (f);
    v.push_back (to);
    return v;
}
}

TEST (CalibrateButton, EachRunPlaysTheStripToTheOtherEndAndTurnsAround)
{
    struct Case { int frame, step; std::vector<int> frames; int stepAfter; };
    // Starting at frame 0 with step +1, the run plays 0 to 13 and leaves the step at -1; starting
    // at 13 with step -1, it plays down to 0 and leaves +1.
    const Case cases[] { { 0, 1, range (0, 13), -1 }, { 13, -1, range (13, 0), 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frame);
        ButtonWithEditorClick b (c.frame, c.step);
        b.click();
        EXPECT_EQ (b.button.getTimerInterval(), 16);
        // Pumps the message loop until the run's timer stops; the test ends here if pumpUntil
        // returns false.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.button.isTimerRunning(); }));

        EXPECT_EQ (b.frames, c.frames);
        EXPECT_EQ (b.button.frameStep, c.stepAfter);
        EXPECT_FALSE (b.button.animating);
        EXPECT_EQ (b.toggles, 1);
    }
}

TEST (CalibrateButton, AClickDuringARunIsIgnored)
{
    ButtonWithEditorClick b (0, 1);
    b.click();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.button.currentFrame >= 3; }));
    ASSERT_TRUE (b.button.isTimerRunning());

    // A second click, made once the run has reached frame 3 or later, must neither count a toggle
    // nor break the run of frames 0 to 13.
    b.click();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.button.isTimerRunning(); }));
    EXPECT_EQ (b.toggles, 1);
    EXPECT_EQ (b.frames, range (0, 13));

    // The next click runs back.
    b.click();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! b.button.isTimerRunning(); }));
    EXPECT_EQ (b.toggles, 2);
    EXPECT_EQ (b.button.currentFrame, 0);
}

TEST (CalibrateButton, PaintsTheCurrentFrameAtOneThird)
{
    CalibrateButton button;
    button.setSize (86, 28);

    // The strip is 258 = 3 x 86 wide and holds 14 frames of 84 = 3 x 28 pixels each, so every
    // frame is painted at one third into the 86 x 28 button.
    const auto strip = button.filmStrip;
    ASSERT_EQ (strip.getWidth(), 258);
    ASSERT_EQ (strip.getHeight(), 14 * 84);

    std::vector<juce::Image> painted;
    for (int frame : { 0, 13 })
    {
        button.currentFrame = frame;
        painted.push_back (paintToImage (button));
    }

    // Opening and closing frames look different, and nothing is drawn by the toggle button itself
    // (no tick box at the left).
    int differing = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 86; ++x)
            differing += painted[0].getPixelAt (x, y) != painted[1].getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);

    juce::ToggleButton plain;
    plain.setSize (86, 28);
    EXPECT_NE (paintToImage (plain).getPixelAt (14, 14), painted[0].getPixelAt (14, 14));
}
