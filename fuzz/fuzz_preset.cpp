// Preset files: any bytes in a preset file, loaded as the preset bar loads one, then a block of
// audio.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // An empty file is refused before it is read; without a file the load would ask for one.
    if (size == 0)
        return 0;

    auto& processor = getFuzzProcessor();
    auto& presets = *processor.presetManager;
    static const auto file = presets.presetFolder.getChildFile ("User/Fuzzed.zubo");
    const auto oversampling = processor.parameterManager.apvts->getRawParameterValue ("oversampleId")->load();

    if (! file.replaceWithData (data, size))
        std::abort();

    presets.loadPreset ({ file, PresetManager::UserCat });

    // A preset never changes the oversampling setting.
    if (processor.parameterManager.apvts->getRawParameterValue ("oversampleId")->load() != oversampling)
        std::abort();

    processBlockAndCheck (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
