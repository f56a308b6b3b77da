#pragma once

#include "GainMeteringComponentContinuous.h"

/**
    Three concentric rings over the pad that shrink as the gain reduction grows. Their opacity
    follows gain reduction and wet-dry together, so they vanish when either is 0.
*/
class GainReductionGraphComponent : public GainMeteringComponentContinuous
{
public:
    explicit GainReductionGraphComponent (DataSource* source);
    ~GainReductionGraphComponent() override;

    void drawComponent (juce::Graphics& g, float gainReduction, float dryWet) override;

    juce::Colour ringColour { juce::Colours::white };
};
