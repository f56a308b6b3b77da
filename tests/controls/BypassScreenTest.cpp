// The bypass overlay and the logo switch the plug-in's own bypass; the logo shows its hint.
#include "BypassScreen.h"
#include "ControlTestSupport.h"
#include "OpenBypass.h"
#include "PaintedImages.h"
#include "SyntheticMouse.h"

using namespace ControlTests;
using PaintedImages::paintToImage;

// Bypass is set to 1 before every click, so each click is judged on its own; the points are the
// top-left corner, the centre and the bottom-right corner of the 520 x 644 overlay.
TEST (BypassScreen, AClickAnywhereTurnsBypassOff)
{
    auto processor = makeProcessor();
    BypassScreen overlay (processor->parameterManager);
    overlay.setSize (520, 644);
    EXPECT_EQ (overlay.getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString(), "bypass");

    for (auto p : { juce::Point<float> (1, 1), juce::Point<float> (260, 322), juce::Point<float> (519, 643) })
    {
        processor->parameterManager.setRawValue ("bypass", 1.0f);
        SyntheticMouse (overlay).click (p);
        EXPECT_EQ (raw (*processor, "bypass"), 0.0f) << p.toString();
    }
}

TEST (BypassScreen, PaintsThePictureAndTheVersion)
{
    auto processor = makeProcessor();
    BypassScreen overlay (processor->parameterManager);
    // The picture is three times the overlay in each direction: 1560 = 3 x 520 and 1932 = 3 x 644.
    ASSERT_EQ (overlay.picture.getWidth(), 1560);
    ASSERT_EQ (overlay.picture.getHeight(), 1932);
    EXPECT_EQ (overlay.font.getHeight(), 10.0f);
    EXPECT_GT (overlay.font.getStringWidthFloat ("v1.2"), 5.0f) << "the embedded font has the glyphs";

    overlay.setSize (520, 644);
    const auto withText = paintToImage (overlay);
    EXPECT_GT (withText.getPixelAt (260, 10).getAlpha(), 0) << "the picture covers the editor";

    // The version text sits centred 42 pixels below the middle.
    juce::Image pictureOnly (juce::Image::ARGB, 520, 644, true);
    {
        // The picture alone, drawn into the same 520 x 644 area with centred placement, so that
        // any pixel differing from withText comes from the version text.
        juce::Graphics g (pictureOnly);
        g.drawImage (overlay.picture, pictureOnly.getBounds().toFloat(), juce::RectanglePlacement::centred);
    }
    // Grows to the bounding box of all differing pixels: the first one seeds it, and each later
    // one widens it.
    juce::Rectangle<int> changed;
    for (int y = 0; y < 644; ++y)
        for (int x = 0; x < 520; ++x)
            if (withText.getPixelAt (x, y) != pictureOnly.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (changed.isEmpty());
    // The box must be centred at x = 260 (half of 520) and y = 364 (322 + 42), and be under 12
    // pixels tall, about one line of the 10-pixel font.
    EXPECT_NEAR (changed.getCentreX(), 260, 2);
    EXPECT_NEAR (changed.getCentreY(), 322 + 42, 3);
    EXPECT_LT (changed.getHeight(), 12);
}

// Hovering puts the hint into the label, and leaving at x = 90, past the 84-pixel width, clears
// it; a click sets bypass to 1 from either 0 or 1, so the logo only ever turns bypass on.
TEST (OpenBypass, HoverShowsTheHintAndAClickTurnsBypassOn)
{
    auto processor = makeProcessor();
    auto hint = std::make_unique<juce::Label>();
    OpenBypass logo (processor->parameterManager, hint);
    logo.setSize (84, 54);
    EXPECT_EQ (logo.getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString(), "bypass");

    SyntheticMouse pointer (logo);
    logo.mouseEnter (pointer.at ({ 40, 27 }));
    EXPECT_EQ (hint->getText(), "bypass plugin");
    logo.mouseExit (pointer.at ({ 90, 27 }));
    EXPECT_EQ (hint->getText(), "");

    for (float before : { 0.0f, 1.0f })
    {
        processor->parameterManager.setRawValue ("bypass", before);
        pointer.click ({ 40, 27 });
        EXPECT_EQ (raw (*processor, "bypass"), 1.0f);
    }
}

TEST (OpenBypass, AtRestShowsTheBottomRowOfTheLogo)
{
    auto processor = makeProcessor();
    auto hint = std::make_unique<juce::Label>();
    OpenBypass logo (processor->parameterManager, hint);
    logo.setSize (84, 54);
    // The sheet holds three rows of the same height: 162 = 3 x 54.
    ASSERT_EQ (logo.logo.getWidth(), 252);
    ASSERT_EQ (logo.logo.getHeight(), 162);

    const auto painted = paintToImage (logo);

    // One third of the 252 x 54 row, 84 x 18, centred vertically: rows 18 to 35.
    auto rowAlpha = [&] (int y) { int sum = 0; for (int x = 0; x < 84; ++x) sum += painted.getPixelAt (x, y).getAlpha(); return sum; };
    // Rows 10 and 45 lie outside the drawn band, so nothing may be painted there.
    EXPECT_EQ (rowAlpha (10), 0);
    EXPECT_EQ (rowAlpha (45), 0);

    // Draws one row of the sheet, starting at y = row x 54, the way the logo is expected to draw
    // it, for a pixel-exact comparison.
    auto drawn = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, 84, 54, true);
        juce::Graphics g (image);
        g.drawImage (logo.logo.getClippedImage ({ 0, row * 54, 252, 54 }), { 0.0f, 0.0f, 84.0f, 54.0f }, juce::RectanglePlacement::centred);
        return image;
    };

    auto same = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 84; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The painted logo must match row 2, the bottom one, and differ from row 0, which shows that
    // the comparison can tell the rows apart.
    EXPECT_TRUE (same (painted, drawn (2)));
    EXPECT_FALSE (same (painted, drawn (0)));
}
