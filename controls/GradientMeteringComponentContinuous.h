#pragma once

#include "MeterDataSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A component that pulls the output gradient, the amount and the wet-dry value from its data
    source each time it paints and hands them to drawComponent. The data source is not owned and
    must outlive the component; its values are plain reads of meter fields, expected in 0..1.
*/
class GradientMeteringComponentContinuous : public juce::Component
{
public:
    using DataSource = GradientMeteringDataSource;

    explicit GradientMeteringComponentContinuous (DataSource* source) : dataSource (source) {}

    void paint (juce::Graphics& g) override
    {
        const auto gradient = dataSource->getGradientValue();
        const auto minMax = dataSource->getMinMaxValue();
        const auto dryWetGradient = dataSource->getDryWetValueGradient();
        juce::Graphics::ScopedSaveState state (g);
        drawComponent (g, gradient, minMax, dryWetGradient);
    }

    virtual void drawComponent (juce::Graphics& g, float gradient, float minMax, float dryWetGradient) = 0;

    DataSource* dataSource;
};
