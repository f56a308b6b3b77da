// Host chunks: any bytes handed to setStateInformation, then a block of audio.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = getFuzzProcessor();
    const auto before = stateText (processor);

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    // A rejected blob leaves the state exactly as it was.
    if (! isAcceptedBlob (data, size) && stateText (processor) != before)
        std::abort();

    processBlockAndCheck (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
