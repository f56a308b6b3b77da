/*
 * Gives each processor test a new HostStandIn around a fresh plug-in, after clearing the data
 * folder so that no settings or presets from an earlier test carry over, and destroys it after the
 * test. processor() reaches the concrete processor so tests can read engine internals. processSine
 * feeds one continuing sine through the host, block by block. allFiniteAndNormal rejects output
 * that holds NaN, infinity or subnormal samples.
 */
#pragma once

#include "HostStandIn.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

/** A fresh plug-in instance on a fresh machine (empty settings and preset folders). */
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        host = std::make_unique<HostStandIn>();
    }

    void TearDown() override
    {
        host.reset();
    }

    TemplateEffectAudioProcessor& processor()
    {
        /* A dynamic_cast to a reference throws std::bad_cast if the host holds a processor of
           another type. */
        return dynamic_cast<TemplateEffectAudioProcessor&> (host->getProcessor());
    }

    /** Processes one block of a steady stereo sine and returns it. */
    juce::AudioBuffer<float> processSine (int numSamples, float amplitude = 0.25f, int numChannels = 2)
    {
        /* Sample i of channel ch is amplitude·sin(0.05·(phase + i) + ch), so each channel is
           offset by ch radians. */
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (0.05 * (phase + i) + ch));

        /* phase carries over between calls, so consecutive blocks continue one sine without a
           jump. */
        phase += numSamples;
        host->processBlock (buffer);
        return buffer;
    }

    static bool allFiniteAndNormal (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = buffer.getSample (ch, i);
                /* Subnormal samples fail the check just as NaN and infinity do. */
                if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                    return false;
            }

        return true;
    }

    std::unique_ptr<HostStandIn> host;
    long phase = 0;
};
