// Saves through links that a preset pack can plant: every input is the content of a file outside
// the preset and settings folders, which a preset and a settings file link to. A save may replace
// it only when it holds a state (a preset) or settings of this plug-in; otherwise the save is
// refused and the file keeps every byte. Whatever the bytes, the checks of what the file holds
// must neither crash nor hang, and read no more than the largest preset or settings file.
#include "FuzzProcessor.h"
#include "Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Whether the file holds exactly the bytes (juce::MemoryBlock compares empty blocks through
    memcmp with null pointers). */
bool holdsExactly (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto content = contentOf (file);
    return content.getSize() == bytes.getSize()
        && (bytes.isEmpty() || std::memcmp (content.getData(), bytes.getData(), bytes.getSize()) == 0);
}

/** Puts the bytes into the file outside, and a link to it at the given place. */
void plant (const juce::File& link, const juce::File& outside, const juce::MemoryBlock& bytes)
{
    if (! outside.replaceWithData (bytes.getData(), bytes.getSize()) || ! link.getParentDirectory().createDirectory())
        std::abort();

    if (! link.isSymbolicLink() && ! juce::File::createSymbolicLink (link, outside.getFullPathName(), true))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = getFuzzProcessor();
    auto& presets = *processor.presetManager;
    const juce::MemoryBlock input (data, size);

    static const auto outside = presets.presetFolder.getParentDirectory().getParentDirectory().getSiblingFile ("outside");
    static const auto presetLink = presets.presetFolder.getChildFile ("Pack/Planted.zubo");
    static const auto settingsLink = outside.getSiblingFile ("settings/QUMA-2/settings.pref");
    const auto presetEnd = outside.getChildFile ("preset");
    const auto settingsEnd = outside.getChildFile ("settings");

    if (! outside.createDirectory())
        std::abort();

    // A preset: replaced only when it was one (JUCE's binary XML form of a state).
    plant (presetLink, presetEnd, input);

    if (presets.savePreset (presetLink).wasOk())
    {
        const auto saved = contentOf (presetEnd);

        if (size < 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356
            || TemplateEffectAudioProcessor::parseStateBlob (saved.getData(), (int) saved.getSize()) == nullptr)
            std::abort();
    }
    else if (! holdsExactly (presetEnd, input))
    {
        std::abort();
    }

    // Settings: replaced only when they were settings; then they hold exactly the tree.
    plant (settingsLink, settingsEnd, input);

    {
        Preferences preferences (settingsLink);

        if (preferences.storeChild (juce::ValueTree ("fuzz")).wasOk())
        {
            juce::MemoryOutputStream expected;
            preferences.tree.writeToStream (expected);

            if (! holdsExactly (settingsEnd, expected.getMemoryBlock()))
                std::abort();
        }
        else if (! holdsExactly (settingsEnd, input))
        {
            std::abort();
        }
    }

    return 0;
}
