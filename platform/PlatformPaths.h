#pragma once

#include <juce_core/juce_core.h>

namespace PlatformPaths
{
    /** The machine's shared "Application Support" folder.

        On macOS this is "/Library/Application Support", the shared folder of all users. On other
        systems it maps to the folder where a normal user keeps application data
        ($XDG_DATA_HOME, else ~/.local/share), so that the plug-in can write its settings and
        presets without special rights, and tests can point it at a temporary folder. As the XDG
        rules say, an empty or relative XDG_DATA_HOME or HOME counts as unset: the home folder
        is then the one that the password database gives the user.
    */
    juce::File getApplicationSupportFolder();

    /** True for text that is well-formed UTF-8: no stray continuation byte, overlong form,
        surrogate, value past U+10FFFF or cut-off sequence. A name or path from the file system
        becomes a juce::String only when this holds (a Latin-1 name from another system does
        not). */
    bool isValidUtf8 (const char* text) noexcept;

    /** "ZUBO Audio/settings/QUMA-2/settings.pref" below the Application Support folder. */
    juce::File getSettingsFile();

    /** "ZUBO Audio/presets/QUMA-2" below the Application Support folder. */
    juce::File getPresetFolder();
}
