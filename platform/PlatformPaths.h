#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace PlatformPaths
{
    /** The machine's shared "Application Support" folder.

        On macOS this is "/Library/Application Support", the shared folder of all users. On other
        systems it maps to the folder where a normal user keeps application data
        ($XDG_DATA_HOME, else ~/.local/share), so that the plug-in can write its settings and
        presets without special rights, and tests can point it at a temporary folder. As the XDG
        rules say, an empty or relative XDG_DATA_HOME or HOME counts as unset: the home folder
        is then the one that the password database gives the user. When that one is unusable
        too, there is no data folder: juce::File().
    */
    juce::File getApplicationSupportFolder();

   #if ! JUCE_MAC && ! JUCE_WINDOWS
    /** The data folder for the given values of XDG_DATA_HOME and HOME (null when unset) and the
        home folder that the password database gives (asked only when HOME is unusable; empty
        when there is no entry), as getApplicationSupportFolder() finds it. juce::File() when
        neither XDG_DATA_HOME nor a home folder is usable. */
    juce::File dataFolderFrom (const char* xdgDataHome, const char* home,
                               const std::function<std::string()>& passwordDatabaseHome);
   #endif

    /** Why presets and the stored default are off on a machine that gives no data folder. */
    inline constexpr const char* noDataFolderReason = "there is no home folder (set HOME to one)";

    /** True for text that is well-formed UTF-8: no stray continuation byte, overlong form,
        surrogate, value past U+10FFFF or cut-off sequence. A name or path from the file system
        becomes a juce::String only when this holds (a Latin-1 name from another system does
        not). */
    bool isValidUtf8 (const char* text) noexcept;

    /** "ZUBO Audio/settings/QUMA-2/settings.pref" below the data folder (by default the
        Application Support folder); juce::File() when there is no data folder. */
    juce::File getSettingsFile (const juce::File& dataFolder = getApplicationSupportFolder());

    /** "ZUBO Audio/presets/QUMA-2" below the data folder (by default the Application Support
        folder); juce::File() when there is no data folder. */
    juce::File getPresetFolder (const juce::File& dataFolder = getApplicationSupportFolder());
}
