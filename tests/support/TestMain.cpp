// Test entry point for everything that uses JUCE: a message manager on the main thread, a
// private data folder so that no test reads or writes the user's real settings and presets, and
// no desktop file dialog but the stand-ins that a test puts in place itself.
#include "DesktopFileDialog.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

int main (int argc, char** argv)
{
    const auto dataFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("quma-tests-" + juce::String (juce::Time::currentTimeMillis())
                                               + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    dataFolder.createDirectory();
    setenv ("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);

    // Whether zenity or kdialog is installed here must not change what a test sees: the save and
    // load dialogs are JUCE's own browser unless a test chooses a desktop dialog of its own.
    DesktopFileDialog::setProgramFolders (juce::StringArray());

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    dataFolder.deleteRecursively();
    return result;
}
