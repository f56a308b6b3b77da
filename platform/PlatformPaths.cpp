#include "PlatformPaths.h"

#if ! JUCE_MAC && ! JUCE_WINDOWS
 #include <cstdlib>
 #include <string>
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace PlatformPaths
{
bool isValidUtf8 (const char* text) noexcept
{
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
    {
        const auto lead = *p;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        int length = 0;
        std::uint32_t codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { length = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false; // a stray continuation byte, or 0xf8 to 0xff

        // The terminating zero is no continuation byte, so a cut-off sequence stops here.
        for (int i = 1; i <= length; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (p[i] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        p += length + 1;
    }

    return true;
}

#if ! JUCE_MAC && ! JUCE_WINDOWS
namespace
{
/** A folder from the environment as the XDG rules take it: an absolute path, or nothing (an
    empty or relative value counts as unset). */
juce::File absoluteFolder (const char* path)
{
    if (path == nullptr || path[0] != '/' || ! isValidUtf8 (path))
        return {};

    return juce::File (juce::String (juce::CharPointer_UTF8 (path)));
}

/** The home folder that the password database gives the user; empty without an entry. */
std::string homeFromPasswordDatabase()
{
    const auto size = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    juce::HeapBlock<char> buffer ((size_t) (size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;

    if (::getpwuid_r (::getuid(), &entry, buffer.get(), (size_t) (size > 0 ? size : 16384), &found) != 0
        || found == nullptr || found->pw_dir == nullptr)
        return {};

    return found->pw_dir;
}
} // namespace

juce::File dataFolderFrom (const char* xdgDataHome, const char* home, const std::function<std::string()>& passwordDatabaseHome)
{
    if (const auto xdg = absoluteFolder (xdgDataHome); xdg != juce::File())
        return xdg;

    auto homeFolder = absoluteFolder (home);

    if (homeFolder == juce::File())
        homeFolder = absoluteFolder (passwordDatabaseHome().c_str());

    // Without a home folder there is no data folder: never one below the file system's root.
    if (homeFolder == juce::File())
        return {};

    return homeFolder.getChildFile (".local/share");
}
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
    return dataFolderFrom (std::getenv ("XDG_DATA_HOME"), std::getenv ("HOME"), homeFromPasswordDatabase);
   #endif
}

juce::File getSettingsFile (const juce::File& dataFolder)
{
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile ("ZUBO Audio/settings/QUMA-2/settings.pref");
}

juce::File getPresetFolder (const juce::File& dataFolder)
{
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile ("ZUBO Audio/presets/QUMA-2");
}
}
