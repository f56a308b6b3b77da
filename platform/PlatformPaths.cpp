#include "PlatformPaths.h"

#if ! JUCE_MAC && ! JUCE_WINDOWS
 #include <cstdlib>
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace PlatformPaths
{
#if ! JUCE_MAC && ! JUCE_WINDOWS
namespace
{
/** True for well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8 (const char* text)
{
    for (auto* s = reinterpret_cast<const unsigned char*> (text); *s != 0;)
    {
        const auto lead = *s++;
        int extra;
        unsigned int lowest;

        if (lead < 0x80)                    continue;
        if (lead >= 0xc2 && lead <= 0xdf)   { extra = 1; lowest = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; lowest = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; lowest = 0x10000; }
        else                                return false;

        unsigned int value = lead & (0x3fu >> extra);

        for (int i = 0; i < extra; ++i, ++s)
        {
            if ((*s & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (*s & 0x3fu);
        }

        if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
    }

    return true;
}

/** A folder from the environment as the XDG rules take it: an absolute path, or nothing (an
    empty or relative value counts as unset). */
juce::File absoluteFolder (const char* path)
{
    if (path == nullptr || path[0] != '/' || ! isValidUtf8 (path))
        return {};

    return juce::File (juce::String (juce::CharPointer_UTF8 (path)));
}

/** $HOME, else the home folder that the password database gives the user. */
juce::File homeFolder()
{
    if (const auto home = absoluteFolder (std::getenv ("HOME")); home != juce::File())
        return home;

    const auto size = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    juce::HeapBlock<char> buffer ((size_t) (size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;

    if (::getpwuid_r (::getuid(), &entry, buffer.get(), (size_t) (size > 0 ? size : 16384), &found) != 0 || found == nullptr)
        return {};

    return absoluteFolder (found->pw_dir);
}
} // namespace
#endif

juce::File getApplicationSupportFolder()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
               .getChildFile ("Application Support");
   #elif JUCE_WINDOWS
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #else
    if (const auto xdg = absoluteFolder (std::getenv ("XDG_DATA_HOME")); xdg != juce::File())
        return xdg;

    return homeFolder().getChildFile (".local/share");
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
