#pragma once

// Data-source interfaces through which the meters pull their values from the engine.
//
// The engine stays free of the GUI framework, so the interfaces live here on their
// own. The meter components alias them as their nested DataSource types:
//   GainMeteringComponentContinuous::DataSource     -> GainMeteringDataSource
//   GradientMeteringComponentContinuous::DataSource -> GradientMeteringDataSource
// MaxPeakMeter is no component, only the scope of its data source (below).

class GainMeteringDataSource
{
public:
    virtual ~GainMeteringDataSource() = default;
    virtual float getGainReductionValue() = 0;
    virtual float getDryWetValue() = 0;
};

class GradientMeteringDataSource
{
public:
    virtual ~GradientMeteringDataSource() = default;
    virtual float getGradientValue() = 0;
    virtual float getMinMaxValue() = 0;
    virtual float getDryWetValueGradient() = 0;
};

class MaxPeakMeterDataSource
{
public:
    virtual ~MaxPeakMeterDataSource() = default;
    virtual float getMaxValue(int channel) = 0;
};

struct MaxPeakMeter
{
    using DataSource = MaxPeakMeterDataSource;
};
