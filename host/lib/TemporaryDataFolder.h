#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points the plug-in's data folder (its settings and presets) at a fresh temporary one while it
    lives, so that the processors made meanwhile start from the factory defaults and never read
    or fill the user's own settings or presets. */
class TemporaryDataFolder
{
public:
    TemporaryDataFolder()
        : previous (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})),
          hadPrevious (std::getenv ("XDG_DATA_HOME") != nullptr)
    {
        folder.createDirectory();
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryDataFolder()
    {
        if (hadPrevious)
            setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");

        folder.deleteRecursively();
    }

private:
    const juce::File folder { juce::File::createTempFile ("quma-data") };
    const juce::String previous;
    const bool hadPrevious;

    JUCE_DECLARE_NON_COPYABLE (TemporaryDataFolder)
};
