#pragma once

// One plug-in instance per fuzzing process, in a private data folder.
#include "PluginProcessor.h"

#include <cstdlib>

struct FuzzHost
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
                                .getChildFile ("quma-fuzz-" + juce::String (juce::Time::currentTimeMillis()));
    };

    PrivateDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juceInit;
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
