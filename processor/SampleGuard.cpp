/*
 * Cleans one channel in place: each sample that is not finite becomes 0.0f, and each finite one is
 * clamped to ±largestSample.
 */
#include "SampleGuard.h"

#include <juce_core/juce_core.h>

#include <cmath>

void SampleGuard::clean (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        samples[i] = std::isfinite (x) ? juce::jlimit (-largestSample, largestSample, x) : 0.0f;
    }
}
