// The gain-reduction rings and the output glow, painted from a stand-in data source: what is
// filled, where, at which opacity, and what lands in the pixels.
#include "ControlTestSupport.h"
#include "GainReductionGraphComponent.h"
#include "GradientGraphComponent.h"

#include <cmath>

using namespace ControlTests;

namespace
{
// Paints the gain-reduction and gradient meter components from a Meters source whose public fields
// the tests set directly, all zero by default, and checks both what was filled and the resulting
// pixels. recordPaint paints a component into a fresh transparent image through RecordingRenderer.
// The renderer logs each fillPath call's colour and transformed bounds before letting the software
// renderer draw it. Shapes and pixels therefore come from one and the same paint, and a ring with
// zero alpha still shows up as a recorded fill.
struct Meters : GainMeteringComponentContinuous::DataSource, GradientMeteringComponentContinuous::DataSource
{
    float getGainReductionValue() override { return gainReduction; }
    float getDryWetValue() override        { return dryWet; }
    float getGradientValue() override      { return gradient; }
    float getMinMaxValue() override        { return minMax; }
    float getDryWetValueGradient() override { return dryWetGradient; }

    float gainReduction = 0, dryWet = 0, gradient = 0, minMax = 0, dryWetGradient = 0;
};

/** A software renderer that also records each filled shape: its colour and its bounds on the
    image, with every transform in force applied. */
struct RecordingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Fill
    {
        juce::Colour colour;
        juce::Rectangle<float> bounds;
    };

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        // Bounds combine the context's current transform with the path's own, so sizes come out in
        // image pixels after any scaling the component applies. The record is made before the base
        // class draws.
        fills.push_back ({ stack->fillType.colour, path.getBoundsTransformed (stack->transform.getTransformWith (t)) });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    std::vector<Fill> fills;
};

std::vector<RecordingRenderer::Fill> recordPaint (juce::Component& c, juce::Image& image)
{
    // Recreated at the component's size and cleared to transparent, so anything not painted reads
    // alpha 0.
    image = juce::Image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    RecordingRenderer renderer (image);
    {
        // The Graphics is scoped so it is finished with the renderer before the fills are
        // returned.
        juce::Graphics g (renderer);
        // Paints the component and its children, honouring the component's own alpha.
        c.paintEntireComponent (g, false);
    }
    return renderer.fills;
}
}

// Full reduction scales the outer ring to 0.5 and a quarter scales it to 0.875; the inner rings
// raise that scale to 1.33 and 1.83. Alphas are 64, 128 and 191 at full, half that at a quarter,
// and 0 when either value is 0.
TEST (GainReductionGraph, RingsShrinkWithGainReductionAndFadeWithEitherValue)
{
    struct Ring { int alpha; float diameter; };
    struct Case { int w, h; float gainReduction, dryWet; Ring rings[3]; };

    // The diameters include the stroke: 350 or 275 plus 1, 2 and 3 pixels, then scaled.
    const auto scale2 = std::pow (0.5, 1.33), scale3 = std::pow (0.5, 1.83);
    const Case cases[] {
        { 370, 370, 1.0f, 1.0f, { { 64, 351 * 0.5f }, { 128, 352 * (float) scale2 }, { 191, 353 * (float) scale3 } } },
        { 370, 295, 1.0f, 1.0f, { { 64, 276 * 0.5f }, { 128, 277 * (float) scale2 }, { 191, 278 * (float) scale3 } } },
        { 370, 295, 0.0f, 1.0f, { { 0, 276.0f }, { 0, 277.0f }, { 0, 278.0f } } },
        { 370, 370, 1.0f, 0.0f, { { 0, 351 * 0.5f }, { 0, 352 * (float) scale2 }, { 0, 353 * (float) scale3 } } },
        { 370, 370, 0.25f, 1.0f, { { 32, 351 * 0.875f }, { 64, 352 * (float) std::pow (0.875, 1.33) },
                                   { 96, 353 * (float) std::pow (0.875, 1.83) } } },
    };

    Meters meters;
    GainReductionGraphComponent graph (&meters);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " gr " + juce::String (c.gainReduction) + " dw " + juce::String (c.dryWet));
        graph.setSize (c.w, c.h);
        meters.gainReduction = c.gainReduction;
        meters.dryWet = c.dryWet;

        juce::Image image;
        const auto fills = recordPaint (graph, image);
        // Three fills are recorded in every case, including rings painted at alpha 0.
        ASSERT_EQ (fills.size(), 3u);

        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (fills[i].colour.getAlpha(), c.rings[i].alpha);
            // The colour is white whatever its alpha.
            EXPECT_EQ (fills[i].colour.withAlpha ((juce::uint8) 255), juce::Colours::white);
            EXPECT_NEAR (fills[i].bounds.getWidth(), c.rings[i].diameter, 0.05f);
            EXPECT_NEAR (fills[i].bounds.getHeight(), c.rings[i].diameter, 0.05f);
            EXPECT_NEAR (fills[i].bounds.getCentreX(), c.w * 0.5f, 0.01f);
            EXPECT_NEAR (fills[i].bounds.getCentreY(), c.h * 0.5f, 0.01f);
        }

        // Invisible rings leave no trace where the outer one is drawn.
        if (c.rings[0].alpha == 0)
        {
            // The column through the centre at the top edge of the outer ring's bounds, where an
            // invisible ring's stroke would otherwise land.
            EXPECT_EQ (image.getPixelAt (c.w / 2, (int) fills[0].bounds.getY()).getAlpha(), 0);
        }
    }
}

TEST (GainReductionGraph, OuterRingIsPaintedAtHalfSizeAtFullGainReduction)
{
    Meters meters;
    meters.gainReduction = 1.0f;
    meters.dryWet = 1.0f;
    GainReductionGraphComponent graph (&meters);
    graph.setSize (370, 295);

    juce::Image image;
    recordPaint (graph, image);

    // The outer ring (diameter 137.5 about the centre) crosses the horizontal centre line at
    // 185 +- 68.75; its stroke there is half a pixel wide at alpha 64.
    auto columnAlpha = [&] (int x) { return std::max (image.getPixelAt (x, 147).getAlpha(), image.getPixelAt (x, 148).getAlpha()); };
    EXPECT_GT (columnAlpha (116), 0);
    EXPECT_LE (columnAlpha (116), 64);
    EXPECT_EQ (columnAlpha (112), 0);
    // The unscaled outer circle, 276 across, would cross at 185 - 138 = 47.
    EXPECT_EQ (columnAlpha (47), 0) << "nothing at the unscaled circle";
}

TEST (GradientGraph, GlowGrowsFromHalfToFullHeightAndIgnoresAmountAndWetDry)
{
    struct Case { int w, h; float gradient; float radius; };
    const Case cases[] {
        { 370, 295, 1.0f, 147.5f },
        { 370, 370, 1.0f, 185.0f },
        { 370, 295, 0.25f, 147.5f * 0.75f },
    };

    Meters meters;
    GradientGraphComponent graph (&meters);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " a " + juce::String (c.gradient));
        graph.setSize (c.w, c.h);
        meters.gradient = c.gradient;
        meters.minMax = 0.0f;
        meters.dryWetGradient = 0.0f;

        juce::Image image;
        const auto fills = recordPaint (graph, image);
        // Glow and core have the same bounds, both centred on the component.
        ASSERT_EQ (fills.size(), 2u) << "glow, then core";
        for (const auto& fill : fills)
        {
            EXPECT_NEAR (fill.bounds.getWidth(), 2 * c.radius, 0.05f);
            EXPECT_NEAR (fill.bounds.getCentreX(), c.w * 0.5f, 0.01f);
            EXPECT_NEAR (fill.bounds.getCentreY(), c.h * 0.5f, 0.01f);
        }

        const int cx = c.w / 2, cy = c.h / 2;
        // Glow and core each at opacity sqrt(a) in the middle.
        const auto m = std::sqrt (c.gradient);
        // Two layers at opacity m composite to 1 - (1 - m)^2: a level of 0.25 gives m = 0.5 and
        // about 255 * 0.75 = 191.
        EXPECT_NEAR (image.getPixelAt (cx, cy).getAlpha(), 255.0f * (1.0f - (1.0f - m) * (1.0f - m)), 2.0f) << "centre";
        EXPECT_GT (image.getPixelAt (cx - (int) (c.radius * 0.95f), cy).getAlpha(), 0) << "pink rim";
        EXPECT_EQ (image.getPixelAt (cx - (int) (c.radius + 3.0f), cy).getAlpha(), 0) << "outside";
        EXPECT_EQ (image.getPixelAt (cx + (int) (c.radius + 3.0f), cy).getAlpha(), 0) << "outside";

        // A second paint with amount and wet-dry at 1 must match the first on every seventh pixel
        // in both directions.
        meters.minMax = 1.0f;
        meters.dryWetGradient = 1.0f;
        juce::Image other;
        recordPaint (graph, other);
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 7)
                ASSERT_EQ (image.getPixelAt (x, y), other.getPixelAt (x, y)) << x << "," << y;
    }
}

// With every source value at zero, every fifth pixel in both directions stays transparent.
TEST (GradientGraph, NoLevelNoGlow)
{
    Meters meters;
    GradientGraphComponent graph (&meters);
    graph.setSize (370, 370);

    juce::Image image;
    recordPaint (graph, image);
    for (int y = 0; y < 370; y += 5)
        for (int x = 0; x < 370; x += 5)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
