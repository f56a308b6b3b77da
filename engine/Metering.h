#pragma once

#include "AudioDevUtility.h"

#include <cmath>
#include <limits>

namespace AudioDev::Metering
{
// Counts samples through hold periods of HoldSeconds seconds each.
template <int HoldSeconds>
class Counter
{
public:
    // Stores the rate only: a running hold period carries on.
    virtual void init(double newSampleRate) { sampleRate = newSampleRate; }
    virtual void newLoopStarted() {}

    double sampleRate = 44100.0;
    int count = 0;

protected:
    ~Counter() = default;

    // Counts one sample; starts a new hold period when the current one is complete.
    void advance() noexcept
    {
        if (count >= static_cast<int>(sampleRate * HoldSeconds))
        {
            count = 0;
            newLoopStarted();
        }
    }
};

// Holds the highest level (dB, floored at FloorDb) fed during the last hold period.
template <int HoldSeconds, int FloorDb>
class MaxValueDetector final : public Counter<HoldSeconds>
{
public:
    void init(double newSampleRate) override { this->sampleRate = newSampleRate; }
    void newLoopStarted() override { heldValue = floorDb; }

    // x: a linear magnitude.
    void processValue(double x) noexcept
    {
        // Most values lie well below the held level and cannot replace it; those are
        // recognised on the linear scale, without the logarithm.
        if (! (x < boundBelowHeld()))
        {
            const double d = Utility::levelDb(x, floorDb, floorLinear);
            if (d > heldValue)
            {
                heldValue = d;
                this->count = 1;
                this->advance();
                return;
            }
        }
        this->count += 1;
        this->advance();
    }

    double heldValue = FloorDb;
    double floorDb = FloorDb;
    double floorLinear = std::pow(10.0, FloorDb / 20.0);

private:
    // A magnitude below which the level in dB is certainly not above heldValue: the held
    // level converted back to linear, lowered by a margin (1e-9, about 1e-8 dB) far wider
    // than the rounding of log10 and pow. Recomputed whenever heldValue has changed.
    double boundBelowHeld() noexcept
    {
        if (! (heldValue == boundKeyDb))
        {
            boundKeyDb = heldValue;
            boundLinear = heldValue >= floorDb ? std::pow(10.0, heldValue / 20.0) * (1.0 - 1e-9) : 0.0;
        }
        return boundLinear;
    }

    double boundKeyDb = std::numeric_limits<double>::quiet_NaN();
    double boundLinear = 0.0;
};

// Holds the deepest gain reduction (dB, 0 or negative, down to FloorDb) fed during the
// last hold period.
template <int HoldSeconds, int FloorDb>
class GrMaxValueDetector final : public Counter<HoldSeconds>
{
public:
    void init(double newSampleRate) override { this->sampleRate = newSampleRate; }
    void newLoopStarted() override { heldValue = 0.0; }

    // g: a gain reduction in dB.
    void processValue(double g) noexcept
    {
        if (heldValue > g)
        {
            heldValue = g > 0.0 ? 0.0 : (g < floorDb ? floorDb : g);
            this->count = 1;
        }
        else
        {
            this->count += 1;
        }
        this->advance();
    }

    double heldValue = 0.0;
    double floorDb = FloorDb;
    double floorLinear = std::pow(10.0, FloorDb / 20.0);
};
} // namespace AudioDev::Metering
