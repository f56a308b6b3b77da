/*
 * Copies the engine's meter answers into atomics and reads them back, both with relaxed order.
 * Each value is stored on its own, so a reader may see values from two different blocks side by
 * side.
 */
#include "MeterSnapshot.h"

void MeterSnapshot::publish (AudioDevEffect& engine) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    gainReduction.store (engine.getGainReductionValue(), relaxed);
    dryWet.store (engine.getDryWetValue(), relaxed);
    gradient.store (engine.getGradientValue(), relaxed);
    minMax.store (engine.getMinMaxValue(), relaxed);
    dryWetGradient.store (engine.getDryWetValueGradient(), relaxed);
    heldGainReduction.store (engine.getMaxValue (0), relaxed);
    heldOutputLevel.store (engine.getMaxValue (1), relaxed);
}

float MeterSnapshot::getMaxValue (int channel)
{
    if (channel == 0)
        return read (heldGainReduction);

    // Channel 0 reads the held gain reduction and channel 1 the held output level; any other
    // channel reads 0.
    return channel == 1 ? read (heldOutputLevel) : 0.0f;
}
