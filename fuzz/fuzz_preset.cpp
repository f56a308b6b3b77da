// Preset files: any bytes handed to the preset-load callback, then a block of audio.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = getFuzzProcessor();
    const auto oversampling = processor.parameterManager.apvts->getRawParameterValue ("oversampleId")->load();

    processor.presetLoadCallback (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    // A preset never changes the oversampling setting.
    if (processor.parameterManager.apvts->getRawParameterValue ("oversampleId")->load() != oversampling)
        std::abort();

    processBlockAndCheck (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
