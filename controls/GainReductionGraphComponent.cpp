#include "GainReductionGraphComponent.h"

#include <cmath>

GainReductionGraphComponent::GainReductionGraphComponent (DataSource* source)
    : GainMeteringComponentContinuous (source)
{
}

GainReductionGraphComponent::~GainReductionGraphComponent() = default;

void GainReductionGraphComponent::drawComponent (juce::Graphics& g, float gainReduction, float dryWet)
{
    const int w = getWidth(), h = getHeight();
    const auto m = (float) (std::pow (gainReduction, 0.5f) * std::pow ((double) dryWet, 0.5));
    const double s = 1.0 - 0.5 * gainReduction;

    // A circle as high as the pad less a 10 pixel margin, centred on the pad.
    const auto side = (float) juce::jmax (w - 20, 0);
    const auto height = (float) juce::jmax (h - 20, 0);
    const juce::Rectangle<float> circle (10.0f + side * 0.5f - height * 0.5f, 10.0f, height, height);

    // Each ring's scale is added to the previous one's, so the rings sit at s, s^1.33 and s^1.83.
    auto scaleAboutCentre = [&] (double factor)
    {
        g.addTransform (juce::AffineTransform::scale ((float) factor, (float) factor, (float) w * 0.5f, (float) h * 0.5f));
    };

    g.setColour (ringColour.withAlpha (0.25f * m));
    scaleAboutCentre (s);
    g.drawEllipse (circle, 1.0f);
    g.resetToDefaultState();

    g.setColour (ringColour.withAlpha (0.5f * m));
    scaleAboutCentre (std::pow (s, 0.33));
    g.drawEllipse (circle, 2.0f);
    g.resetToDefaultState();

    g.setColour (ringColour.withAlpha (0.75f * m));
    scaleAboutCentre (std::pow (s, 0.5));
    g.drawEllipse (circle, 3.0f);
}
