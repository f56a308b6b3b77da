// A plug-in instance on a machine without a usable home folder, for tests to run as a process of
// its own: it takes the given empty folder as the file system's root, so that whatever it would
// write at the root lands there, and there is no password database to give a home folder. With
// HOME and XDG_DATA_HOME unset, it builds an instance and saves the default state as a user would,
// then goes back to the real root (where the sanitizers' checks at exit read /proc).
//
//     instance-without-home FOLDER
//
// Exit code 0 when it got to the end, 2 on wrong arguments, 3 when it cannot take the folder as
// its root (not root, and no user namespace of its own to be it in), 4 when it cannot go back.
#include "PluginProcessor.h"

#include <cstdlib>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    const int realRoot = ::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // Only a process of one thread may enter a user namespace of its own: before anything starts one.
    if (realRoot < 0 || (::geteuid() != 0 && ::unshare (CLONE_NEWUSER) != 0) || ::chroot (argv[1]) != 0 || ::chdir ("/") != 0)
        return 3;

    ::unsetenv ("HOME");
    ::unsetenv ("XDG_DATA_HOME");

    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        TemplateEffectAudioProcessor processor;
        processor.saveAsDefault();
    }

    return ::fchdir (realRoot) == 0 && ::chroot (".") == 0 ? 0 : 4;
}
