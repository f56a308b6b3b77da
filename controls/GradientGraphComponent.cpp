/*
 * Fills a disc as tall as the component and centred across it with two radial gradients, a pale
 * glow with a pink rim and a white core. The gradient value a pushes the gradients' inner stops
 * outward, and its square root scales their opacity, so at 0 both are invisible.
 */
#include "GradientGraphComponent.h"

#include <cmath>

GradientGraphComponent::GradientGraphComponent (DataSource* source)
    : GradientMeteringComponentContinuous (source)
{
}

GradientGraphComponent::~GradientGraphComponent() = default;

void GradientGraphComponent::drawComponent (juce::Graphics& g, float gradient, float, float)
{
    const int w = getWidth(), h = getHeight();
    const auto a = gradient;
    const auto m = std::pow (a, 0.5f);

    const auto pale = juce::Colour::fromString ("fff8ff8c").withMultipliedBrightness (0.9f).withAlpha (1.0f);
    const auto pink = juce::Colour::fromString ("ffff6da7");

    const juce::Point<float> centre ((float) w * 0.5f, (float) h * 0.5f);
    const juce::Point<float> edge ((float) (w / 2) - (float) h * 0.5f, (float) h * 0.5f);

    juce::ColourGradient glow (pale, centre, juce::Colours::transparentWhite, edge, true);
    // With a = 0.64 the glow stays pale out to 0.32 of the radius and reaches its quarter-alpha
    // pink at 0.756.
    glow.addColour (0.5 * a, pale);
    glow.addColour (0.5 + 0.4 * a, pink.withAlpha (0.25f));
    glow.addColour (1.0, pink.withAlpha (0.0f));
    glow.multiplyOpacity (m);

    juce::ColourGradient core (juce::Colours::white, centre, juce::Colours::transparentWhite, edge, true);
    core.addColour (0.5 * a, juce::Colours::white.withAlpha (0.0f));
    // For that value m = 0.8, so every stop keeps 80 percent of its alpha.
    core.multiplyOpacity (m);

    const auto s = 0.5f + 0.5f * m;
    g.addTransform (juce::AffineTransform::scale (s, s, centre.x, centre.y));
    g.resetToDefaultState();

    const juce::Rectangle<float> disc ((float) (w / 2) - (float) h * 0.5f, 0.0f, (float) h, (float) h);
    g.setGradientFill (glow);
    g.fillEllipse (disc);
    g.setGradientFill (core);
    g.fillEllipse (disc);
}
