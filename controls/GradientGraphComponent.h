#pragma once

#include "GradientMeteringComponentContinuous.h"

/**
    A radial glow in pale yellow with a pink rim that grows from half to full size and brightens
    with the output level. Only the gradient value is drawn; amount and wet-dry are ignored.
*/
class GradientGraphComponent : public GradientMeteringComponentContinuous
{
public:
    explicit GradientGraphComponent (DataSource* source);
    ~GradientGraphComponent() override;

    void drawComponent (juce::Graphics& g, float gradient, float minMax, float dryWetGradient) override;
};
