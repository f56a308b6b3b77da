// Where the settings and presets live, for every way the environment may name (or fail to name)
// the user's data folder.
#include "PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace
{
/** Sets (or, with nothing, unsets) an environment variable while it lives. */
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

// As the XDG rules say, an empty or relative XDG_DATA_HOME or HOME counts as unset ("~" is not
// expanded: the shell does that): the data go to $HOME/.local/share, or below the home folder
// that the password database gives the user, never to "/.local/share" or the working folder.
TEST (PlatformPaths, EmptyOrRelativeDataAndHomeFoldersCountAsUnset)
{
    const auto* account = ::getpwuid (::getuid());
    ASSERT_NE (account, nullptr);
    const auto fromDatabase = std::string (account->pw_dir) + "/.local/share";

    const struct
    {
        std::optional<std::string> xdgDataHome, home;
        std::string expected;
    } cases[] = {
        { "/srv/data", "/home/someone", "/srv/data" },
        { std::nullopt, "/home/someone", "/home/someone/.local/share" },
        { "", "/home/someone", "/home/someone/.local/share" },
        { "data", "/home/someone", "/home/someone/.local/share" },
        { "~/data", "/home/someone", "/home/someone/.local/share" },
        { std::nullopt, std::nullopt, fromDatabase },
        { std::nullopt, "", fromDatabase },
        { "", "home/someone", fromDatabase },
        { std::nullopt, "~", fromDatabase },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("XDG_DATA_HOME " + c.xdgDataHome.value_or ("unset") + ", HOME " + c.home.value_or ("unset"));
        const ScopedVariable xdg ("XDG_DATA_HOME", c.xdgDataHome);
        const ScopedVariable home ("HOME", c.home);

        EXPECT_EQ (PlatformPaths::getApplicationSupportFolder().getFullPathName().toStdString(), c.expected);
        EXPECT_EQ (PlatformPaths::getSettingsFile().getFullPathName().toStdString(),
                   c.expected + "/ZUBO Audio/settings/QUMA-2/settings.pref");
    }
}

// Without a usable home folder (neither HOME nor the password database's entry gives an absolute
// UTF-8 path) and without XDG_DATA_HOME, there is no data folder, so no settings file and no
// preset folder: nothing is kept below the file system's root.
TEST (PlatformPaths, WithoutAUsableHomeFolderThereIsNoDataFolder)
{
    const struct
    {
        const char* xdgDataHome;
        const char* home;
        const char* passwordDatabaseHome; // "" when the user has no entry
    } cases[] = {
        { nullptr, nullptr, "" },
        { nullptr, "", "" },
        { nullptr, "home/someone", "home/someone" },
        { "", "~", "/home/\xe9t\xe9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("XDG_DATA_HOME ") + (c.xdgDataHome != nullptr ? c.xdgDataHome : "unset") + ", HOME "
                      + (c.home != nullptr ? c.home : "unset") + ", password database \"" + c.passwordDatabaseHome + "\"");
        const auto folder = PlatformPaths::dataFolderFrom (c.xdgDataHome, c.home, [&c] { return std::string (c.passwordDatabaseHome); });

        EXPECT_EQ (folder.getFullPathName().toStdString(), "");
        EXPECT_EQ (PlatformPaths::getSettingsFile (folder).getFullPathName().toStdString(), "");
        EXPECT_EQ (PlatformPaths::getPresetFolder (folder).getFullPathName().toStdString(), "");
    }
}
