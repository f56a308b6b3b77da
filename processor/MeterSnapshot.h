#pragma once

#include "AudioDevEffect.h"

#include <atomic>

/**
    The engine's meter values as the editor reads them. The engine keeps its meters in plain
    fields that the audio thread writes sample by sample; at the end of every block the audio
    thread copies what the meters would answer into these atomics, and the graphs and the
    editor's refresh read them from there on their own threads. The values are the engine's own,
    at most one block old; nobody waits for anybody.
*/
class MeterSnapshot : public GainMeteringDataSource,
                      public GradientMeteringDataSource,
                      public MaxPeakMeterDataSource
{
public:
    /** Audio thread, after the block: takes over the engine's current answers. */
    void publish (AudioDevEffect& engine) noexcept;

    float getGainReductionValue() override { return read (gainReduction); }
    float getDryWetValue() override { return read (dryWet); }
    float getGradientValue() override { return read (gradient); }
    float getMinMaxValue() override { return read (minMax); }
    float getDryWetValueGradient() override { return read (dryWetGradient); }
    float getMaxValue (int channel) override;

private:
    static float read (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }

    std::atomic<float> gainReduction { 0.0f }, dryWet { 0.5f }, gradient { 0.0f }, minMax { 0.5f },
        dryWetGradient { 0.5f }, heldGainReduction { 0.0f }, heldOutputLevel { -96.0f };
};
