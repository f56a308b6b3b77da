#pragma once

#include "MeterDataSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A component that pulls a gain-reduction value and a wet-dry value from its data source each
    time it paints and hands them to drawComponent. The data source is not owned and must outlive
    the component; its values are plain reads of meter fields, expected in 0..1.
*/
class GainMeteringComponentContinuous : public juce::Component
{
public:
    using DataSource = GainMeteringDataSource;

    explicit GainMeteringComponentContinuous (DataSource* source) : dataSource (source) {}

    void paint (juce::Graphics& g) override
    {
        const auto gainReduction = dataSource->getGainReductionValue();
        const auto dryWet = dataSource->getDryWetValue();
        juce::Graphics::ScopedSaveState state (g);
        drawComponent (g, gainReduction, dryWet);
    }

    virtual void drawComponent (juce::Graphics& g, float gainReduction, float dryWet) = 0;

    DataSource* dataSource;
};
