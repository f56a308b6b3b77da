// Fuzzes the settings file reader: every input becomes the content of a settings file, and a
// Preferences object is built from it. Whatever the bytes, construction must neither crash,
// hang, nor reserve absurd amounts of memory, and the tree must end up of type "preferences".
#include "Preferences.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
struct FuzzEnvironment
{
    FuzzEnvironment()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quma-fuzz-preferences-" + juce::String (juce::Time::currentTimeMillis())
                                     + "-" + juce::String (juce::Random::getSystemRandom().nextInt())))
    {
        folder.createDirectory();
    }

    ~FuzzEnvironment() { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder;
};

FuzzEnvironment& environment()
{
    static FuzzEnvironment env;
    return env;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = environment().folder.getChildFile ("settings.pref");

    if (! file.replaceWithData (data, size))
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
    }

    return 0;
}
