// The resize corner: dragging it resizes the editor within its constrainer; a double-click goes
// on to the parent; nothing is painted.
#include "ControlTestSupport.h"
#include "PaintedImages.h"
#include "SyntheticMouse.h"
#include "ZUBOResizeCorner.h"

using namespace ControlTests;
using PaintedImages::paintToImage;

TEST (ZUBOResizeCorner, DragResizesWithinTheLimitsAndDoubleClickGoesToTheParent)
{
    struct Editor : juce::Component
    {
        void mouseDoubleClick (const juce::MouseEvent& e) override { doubleClicks.push_back (e.position); }
        std::vector<juce::Point<float>> doubleClicks;
    } editor;

    juce::ComponentBoundsConstrainer constrainer;
    // The limits are 0.75 and 1.5 times the 520 by 644 start size, so all three sizes keep the
    // same proportions.
    constrainer.setSizeLimits (390, 483, 780, 966);
    editor.setBounds (0, 0, 520, 644);

    ZUBOResizeCorner corner (&editor, &constrainer);
    editor.addAndMakeVisible (corner);
    // The corner sits flush with the editor's bottom-right: 504 + 16 = 520 and 628 + 16 = 644.
    corner.setBounds (504, 628, 16, 16);

    struct Case { float dx, dy; int w, h; };
    // A drag of (40, 30) grows the editor from 520 by 644 to 560 by 674. Drags of plus or minus
    // 1000 are held at the maximum and minimum limits.
    const Case cases[] { { 40, 30, 560, 674 }, { 1000, 1000, 780, 966 }, { -1000, -1000, 390, 483 } };

    for (const auto& c : cases)
    {
        // Each case starts from the same size and corner place, so the drags do not build on each
        // other.
        editor.setSize (520, 644);
        corner.setBounds (504, 628, 16, 16);
        SyntheticMouse pointer (corner);
        pointer.press ({ 8, 8 });
        pointer.dragTo ({ 8 + c.dx, 8 + c.dy });
        pointer.release ({ 8 + c.dx, 8 + c.dy });
        EXPECT_EQ (editor.getWidth(), c.w);
        EXPECT_EQ (editor.getHeight(), c.h);
    }

    editor.setSize (520, 644);
    corner.setBounds (504, 628, 16, 16);
    corner.mouseDoubleClick (SyntheticMouse (corner).at ({ 4, 5 }, {}, 2));
    ASSERT_EQ (editor.doubleClicks.size(), 1u);
    // The parent gets the event in its own coordinates: the corner's origin (504, 628) plus (4, 5)
    // gives (508, 633).
    EXPECT_EQ (editor.doubleClicks[0], juce::Point<float> (508, 633));

    // Every pixel must be fully transparent; the corner paints nothing.
    const auto painted = paintToImage (corner);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (painted.getPixelAt (x, y).getAlpha(), 0);
}
