// What a host may hand over besides clean audio: samples that are not finite or far beyond any
// level, and blocks longer than the size it prepared for.
#include "AllocationCount.h"
#include "ProcessorFixture.h"

#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int preparedSize = 512;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** A 220 Hz sine at -6 dBFS, the right channel a radian ahead. */
juce::AudioBuffer<float> sine (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate + ch));

    return buffer;
}

/** A fresh instance prepared for 44.1 kHz and 512 samples, with the given settings. */
std::unique_ptr<HostStandIn> makeInstance (std::initializer_list<std::pair<const char*, float>> settings)
{
    auto host = std::make_unique<HostStandIn>();
    host->prepare (rate, preparedSize);

    for (const auto& [id, value] : settings)
        host->setParameter (id, value);

    return host;
}

/** Plays the buffer through the instance in place, in blocks of the given sizes, the last size
    repeated to the end. */
void playInPlace (HostStandIn& host, juce::AudioBuffer<float>& buffer, std::initializer_list<int> blockSizes = { preparedSize })
{
    auto size = blockSizes.begin();

    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int n = juce::jmin (*size, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        host.processBlock (block);
        start += n;

        if (size + 1 != blockSizes.end())
            ++size;
    }
}

juce::AudioBuffer<float> play (HostStandIn& host, const juce::AudioBuffer<float>& input)
{
    auto output = input;
    playInPlace (host, output);
    return output;
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;

    return count;
}

/** The largest difference of one channel (or of both, for -1) from the given sample on. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0, int channel = -1)
{
    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (channel < 0 || ch == channel)
            for (int i = from; i < a.getNumSamples(); ++i)
            {
                const auto difference = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
                worst = std::isfinite (difference) ? juce::jmax (worst, difference) : inf;
            }

    return worst;
}

/** The same input through two fresh instances with the same settings: once with the given
    samples put in, once with zeros in their place. */
struct Comparison
{
    juce::AudioBuffer<float> output, reference;
};

Comparison playWithAndWithout (const juce::AudioBuffer<float>& clean, int start, int length, bool bothChannels,
                               std::function<float (int)> valueAt,
                               std::initializer_list<std::pair<const char*, float>> settings)
{
    auto input = clean, zeroed = clean;

    for (int ch = 0; ch < (bothChannels ? 2 : 1); ++ch)
        for (int i = start; i < start + length; ++i)
        {
            input.setSample (ch, i, valueAt (i));
            zeroed.setSample (ch, i, 0.0f);
        }

    TestSupport::clearDataFolder();
    auto withBad = makeInstance (settings);
    auto withZeros = makeInstance (settings);
    return { play (*withBad, input), play (*withZeros, zeroed) };
}

juce::String describeOversampling (float exponent) { return juce::String (1 << (int) exponent) + "x"; }
}

TEST (HostileAudio, SamplesThatAreNotFiniteAreTakenAsSilence)
{
    // Half a second after the burst, the output equals that of the same input with zeros in
    // place of the bad samples, to a millionth of full scale (in fact to the bit: the bad
    // samples never get past the entry of the block).
    constexpr int burstStart = 4410;
    constexpr float tolerance = 1.0e-6f;

    for (const float value : { notANumber, inf, -inf })
        for (const bool bothChannels : { false, true })
            for (const int length : { 1, 300 })
                for (const float oversampling : { 0.0f, 1.0f, 2.0f })
                    for (const bool bypassed : { false, true })
                    {
                        SCOPED_TRACE (juce::String (value) + (bothChannels ? " in both channels" : " in the left channel")
                                      + ", " + juce::String (length) + " samples, " + describeOversampling (oversampling)
                                      + (bypassed ? ", bypassed" : ""));

                        const int compareFrom = burstStart + length + (int) rate / 2;
                        const auto result = playWithAndWithout (sine (compareFrom + 4410), burstStart, length, bothChannels,
                                                                [value] (int) { return value; },
                                                                { { "oversampleId", oversampling },
                                                                  { "host_bypass", bypassed ? 1.0f : 0.0f } });

                        EXPECT_EQ (countNonFinite (result.output), 0);
                        EXPECT_LE (maxDifference (result.output, result.reference, compareFrom), tolerance);
                    }
}

TEST (HostileAudio, BadSampleInOneChannelLeavesTheOtherCompressedAndLimited)
{
    // Heavy compression with the largest make-up: one NaN in the left channel must not switch off
    // the compressor or the ceiling on the right.
    const auto result = playWithAndWithout (sine ((int) rate), (int) rate / 2, 1, false, [] (int) { return notANumber; },
                                            { { "minMaxId", 100.0f }, { "autogainId", 100.0f }, { "ratioId", 20.0f } });

    EXPECT_LE (maxDifference (result.output, result.reference, 0, 1), 1.0e-6f);
    EXPECT_LT (result.output.getMagnitude (1, (int) rate / 2, (int) rate / 2), 1.0f);
}

TEST (HostileAudio, HugeFiniteSamplesNeverTurnIntoNonFiniteOutput)
{
    // A burst of finite samples far beyond any level, alternating in sign (the worst case for the
    // oversampling filters). The engine's detector and followers need their release times to
    // forget it; two seconds later the output equals that of zeros in its place.
    constexpr int burstStart = 4410, length = 300;
    constexpr int compareFrom = burstStart + length + 2 * (int) rate;

    for (const float value : { 1.0e30f, 1.0e38f, std::numeric_limits<float>::max() })
        for (const float oversampling : { 0.0f, 1.0f, 2.0f })
            for (const bool bypassed : { false, true })
            {
                SCOPED_TRACE (juce::String (value) + ", " + describeOversampling (oversampling) + (bypassed ? ", bypassed" : ""));

                const auto result = playWithAndWithout (sine (compareFrom + 4410), burstStart, length, true,
                                                        [value] (int i) { return i % 2 == 0 ? value : -value; },
                                                        { { "oversampleId", oversampling },
                                                          { "host_bypass", bypassed ? 1.0f : 0.0f } });

                EXPECT_EQ (countNonFinite (result.output), 0);
                EXPECT_LE (maxDifference (result.output, result.reference, compareFrom), 1.0e-6f);
            }
}

TEST (HostileAudio, RateThatIsNotAPositiveNumberKeepsTheLastOne)
{
    const auto input = sine ((int) rate);

    for (const double badRate : { 0.0, -rate, (double) notANumber, (double) inf })
    {
        SCOPED_TRACE (badRate);
        TestSupport::clearDataFolder();

        auto reference = makeInstance ({});
        auto instance = makeInstance ({});
        instance->prepare (badRate, preparedSize);
        const auto output = play (*instance, input);

        EXPECT_EQ (countNonFinite (output), 0);
        EXPECT_EQ (maxDifference (output, play (*reference, input)), 0.0f);
    }
}

TEST (HostileAudio, BlocksLongerThanPreparedSoundLikePreparedSizeBlocks)
{
    // A DC offset under a sine: a reset of the oversampling filters or of the engine's filters
    // in the middle of it would show as a step.
    auto input = sine (3 * (int) rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.5f * input.getSample (ch, i) + 0.3f);

    for (const int longBlock : { preparedSize + 1, 10000 })
        for (const float oversampling : { 0.0f, 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (longBlock) + " samples, " + describeOversampling (oversampling));
            TestSupport::clearDataFolder();

            auto reference = makeInstance ({ { "oversampleId", oversampling } });
            const auto expected = play (*reference, input);

            // The first block applies the parameters (and rebuilds the oversampler); the long
            // block comes once they are in place, as it would from a host.
            auto instance = makeInstance ({ { "oversampleId", oversampling } });
            auto output = input;
            juce::AudioBuffer<float> first (output.getArrayOfWritePointers(), 2, 0, preparedSize);
            playInPlace (*instance, first);

            juce::AudioBuffer<float> rest (output.getArrayOfWritePointers(), 2, preparedSize, output.getNumSamples() - preparedSize);
            EXPECT_EQ (AllocationCount::during ([&] { playInPlace (*instance, rest, { longBlock, preparedSize }); }), 0);

            // Sample for sample the same as in prepared-size blocks: the pieces go through the
            // same filters in the same order.
            EXPECT_EQ (maxDifference (output, expected), 0.0f);
            EXPECT_EQ (dynamic_cast<TemplateEffectAudioProcessor&> (instance->getProcessor()).lastBlockSize, preparedSize);
        }
}
