#pragma once

// One plug-in instance per fuzzing process, in a private data folder.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>

/** A private data folder (settings and presets) and JUCE's message machinery. */
struct FuzzEnvironment
{
    struct PrivateDataFolder
    {
        PrivateDataFolder()
        {
            folder.createDirectory();
            setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~PrivateDataFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("quma-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                               + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    };

    PrivateDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juceInit;
};

constexpr int fuzzBlockSize = 256;

/** Prepares an instance as a host does before the first block. */
inline void prepareForFuzzing (TemplateEffectAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, fuzzBlockSize);
    processor.prepareToPlay (48000.0, fuzzBlockSize);
}

struct FuzzHost : FuzzEnvironment
{
    FuzzHost() { prepareForFuzzing (processor); }

    TemplateEffectAudioProcessor processor;
};

inline TemplateEffectAudioProcessor& getFuzzProcessor()
{
    static FuzzHost host;
    return host.processor;
}

inline juce::String stateText (TemplateEffectAudioProcessor& processor)
{
    return processor.parameterManager.apvts->state.toXmlString();
}

/** True when the bytes are a state blob that the processor accepts. */
inline bool isAcceptedBlob (const uint8_t* data, size_t size)
{
    return size <= (size_t) std::numeric_limits<int>::max()
           && TemplateEffectAudioProcessor::parseStateBlob (data, (int) size) != nullptr;
}

/** Whatever was loaded, the next block a host processes must come out as numbers, and every
    parameter must hold one: processes a block of a sine and aborts otherwise. */
inline void processBlockAndCheck (TemplateEffectAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, fuzzBlockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fuzzBlockSize; ++i)
            buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * i + ch));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (const auto& [parameterID, record] : processor.parameterManager.params)
        if (! std::isfinite (processor.parameterManager.apvts->getRawParameterValue (parameterID)->load()))
            std::abort();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fuzzBlockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                std::abort();
}
