#include "PlatformPaths.h"

namespace PlatformPaths
{
juce::File getApplicationSupportFolder()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
               .getChildFile ("Application Support");
   #else
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #endif
}

juce::File getSettingsFile()
{
    return getApplicationSupportFolder().getChildFile ("ZUBO Audio/settings/QUMA-2/settings.pref");
}

juce::File getPresetFolder()
{
    return getApplicationSupportFolder().getChildFile ("ZUBO Audio/presets/QUMA-2");
}
}
