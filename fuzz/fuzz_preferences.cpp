// Fuzzes the settings file reader: every input becomes the content of the settings file, and a
// Preferences object is built from it. Whatever the bytes, construction must neither crash,
// hang, nor reserve absurd amounts of memory, and the tree must end up of type "preferences",
// and the file that it then writes must read back as the same tree.
// Then a plug-in instance starts from the settings that were written (it applies the stored
// default state, if they hold one) and processes a block, which must come out as numbers.
#include "FuzzProcessor.h"
#include "PlatformPaths.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct PreferencesFuzzEnvironment : FuzzEnvironment
{
    // JUCE's list of objects deleted at shutdown comes into being with the first instance; made
    // while this environment is still being built, it outlives the environment, which shuts
    // JUCE down and empties it.
    PreferencesFuzzEnvironment() { TemplateEffectAudioProcessor first; }
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static PreferencesFuzzEnvironment environment;
    const auto file = PlatformPaths::getSettingsFile();

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        return 0;

    {
        Preferences preferences (file);

        if (! preferences.tree.hasType ("preferences"))
            std::abort();

        // A change (appending always is one) must leave exactly the tree in the file.
        preferences.tree.appendChild (juce::ValueTree ("fuzz"), nullptr);

        juce::FileInputStream in (file);
        juce::MemoryBlock written;
        in.readIntoMemoryBlock (written);

        juce::MemoryOutputStream expected;
        preferences.tree.writeToStream (expected);

        if (written != expected.getMemoryBlock())
            std::abort();

        // What it wrote, a new reader takes in whole: the same tree, written to the same bytes.
        Preferences again (file);
        juce::MemoryOutputStream readAgain;
        again.tree.writeToStream (readAgain);

        if (readAgain.getMemoryBlock() != written)
            std::abort();
    }

    {
        TemplateEffectAudioProcessor processor;
        prepareForFuzzing (processor);
        processBlockAndCheck (processor);
    }

    return 0;
}
