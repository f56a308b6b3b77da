#include "DesktopFileDialog.h"

#if JUCE_LINUX || JUCE_BSD
 #include "PlatformPaths.h"

 #include <juce_gui_basics/juce_gui_basics.h>

 #include <cerrno>
 #include <climits>
 #include <csignal>
 #include <cstring>
 #include <mutex>
 #include <string>
 #include <system_error>
 #include <thread>
 #include <utility>
 #include <vector>

 #include <fcntl.h>
 #include <poll.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>

 // A spawn that closes every descriptor from a number on: in the C library since glibc 2.34.
 #if defined (__GLIBC__)
  #define QUMA_GLIBC_AT_LEAST(major, minor) __GLIBC_PREREQ (major, minor)
 #else
  #define QUMA_GLIBC_AT_LEAST(major, minor) 0
 #endif

extern char** environ;

namespace
{
/** A path and its new line: no path the system can open is longer (PATH_MAX counts the zero
    that ends it). Bounding the answer also bounds what JUCE's path handling costs. */
constexpr size_t maxAnswerSize = PATH_MAX;

std::mutex programFoldersLock;
std::optional<juce::StringArray> programFolders; // where the programs are looked for instead of the PATH

/** The folders where the dialog programs are looked for: the PATH's, unless others were set. */
juce::StringArray foldersToSearch()
{
    {
        const std::lock_guard<std::mutex> sl (programFoldersLock);

        if (programFolders.has_value())
            return *programFolders;
    }

    const auto* path = std::getenv ("PATH");

    if (path == nullptr || ! PlatformPaths::isValidUtf8 (path))
        return {};

    return juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {});
}

/** The program of that name in a folder of the PATH, as `which` finds it; empty when none. */
juce::String findOnPath (const char* name)
{
    for (const auto& folder : foldersToSearch())
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name).getFullPathName();
        struct stat info;

        if (::stat (candidate.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && ::access (candidate.toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

/** The program JUCE's FileChooser would run: kdialog in a KDE session or where zenity is
    missing, else zenity; empty when neither is installed. */
juce::String chooseProgram()
{
    const auto kdialog = findOnPath ("kdialog");
    const auto zenity = findOnPath ("zenity");
    const bool kdeSession = juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");

    return kdialog.isNotEmpty() && (kdeSession || zenity.isEmpty()) ? kdialog : zenity;
}

juce::uint64 topWindowId()
{
    if (auto* top = juce::TopLevelWindow::getActiveTopLevelWindow())
        return (juce::uint64) (juce::pointer_sized_uint) top->getWindowHandle();

    return 0;
}

/** How a dialog is run: its arguments (the first names the program), the folder it runs in
    (none: the caller's) and the window it belongs to. */
struct Command
{
    juce::StringArray arguments;
    juce::File folder;
    juce::uint64 windowId = 0;
};

/** The arguments JUCE's FileChooser gives zenity, and its start folder as the working folder. */
Command zenityCommand (DesktopFileDialog::Kind kind, const juce::String& title, const juce::File& start, const juce::String& wildcard)
{
    const bool save = kind == DesktopFileDialog::Kind::save;
    Command command;
    auto& args = command.arguments;
    args.add ("zenity");
    args.add ("--file-selection");

    if (save)
        args.add ("--confirm-overwrite");

    if (title.isNotEmpty())
        args.add ("--title=" + title);

    if (save)
        args.add ("--save");

    if (wildcard.isNotEmpty() && wildcard != "*" && wildcard != "*.*")
        args.add ("--file-filter=" + juce::StringArray::fromTokens (wildcard, ";,|", "\"").joinIntoString (" "));

    if (start.isDirectory())
        command.folder = start;
    else if (start.getParentDirectory().exists())
        command.folder = start.getParentDirectory();
    else
        command.folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (const auto name = start.getFileName(); name.isNotEmpty())
        args.add ("--filename=" + name);

    command.windowId = topWindowId();
    return command;
}

/** The arguments JUCE's FileChooser gives kdialog. */
Command kdialogCommand (DesktopFileDialog::Kind kind, const juce::String& title, const juce::File& start, const juce::String& wildcard)
{
    const bool save = kind == DesktopFileDialog::Kind::save;
    Command command;
    auto& args = command.arguments;
    args.add ("kdialog");

    if (title.isNotEmpty())
        args.add ("--title=" + title);

    if (const auto id = topWindowId(); id != 0)
    {
        args.add ("--attach");
        args.add (juce::String (id));
    }

    args.add (save ? "--getsavefilename" : "--getopenfilename");

    auto startPath = start;

    if (! start.exists())
    {
        startPath = start.getParentDirectory();

        if (! startPath.exists())
        {
            startPath = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

            if (save)
                startPath = startPath.getChildFile (start.getFileName());
        }
    }

    args.add (startPath.getFullPathName());
    args.add ("(" + wildcard.replaceCharacter (';', ' ') + ")");
    return command;
}

/** What the dialog's output and its end name. It prints the chosen path and a new line, and
    exits with 0, when a file was chosen. */
DesktopFileDialog::Answer readAnswer (std::string printed, bool tooLong, bool chosen)
{
    if (tooLong)
        return { {}, "the file dialog's answer is too long for a path" };

    if (! chosen)
        return {};

    if (! printed.empty() && printed.back() == '\n')
        printed.pop_back();

    if (printed.empty())
        return { {}, "the file dialog gave no file" };

    if (printed.find ('\0') != std::string::npos)
        return { {}, "the file dialog's answer is no path" };

    if (! PlatformPaths::isValidUtf8 (printed.c_str()))
        return { {}, "the path that the file dialog gave is not UTF-8 text" };

    const auto text = juce::String::fromUTF8 (printed.data(), (int) printed.size());

    if (! text.startsWithChar ('/'))
    {
        const auto shown = text.length() > 60 ? text.substring (0, 60) + "..." : text;
        return { {}, "the file dialog answered \"" + shown + "\" instead of the full path of a file" };
    }

    return { juce::File (text), {} };
}
} // namespace

//==============================================================================
/** One dialog that was started: its process (the leader of a process group of its own, so that
    whatever it starts goes with it), a descriptor that tells when it has exited, the pipe that
    wakes its reader when it is closed, and the reader thread. */
struct DesktopFileDialog::Run
{
    // Guards the two flags and the call of onAnswer, so that close() waits for a call that is
    // running and none starts afterwards.
    juce::CriticalSection lock;
    pid_t pid = -1;
    bool reaped = false;  // the process is gone: its number may belong to another one
    bool dropped = false; // the answer is no longer wanted
    std::function<void (const Answer&)> onAnswer;

    int exited = -1; // readable once the process has exited (none where the system has no pidfd)
    int wakeRead = -1, wakeWrite = -1;
    std::thread reader;

    ~Run() { closeDescriptors(); }

    void closeDescriptors()
    {
        for (auto* fd : { &exited, &wakeRead, &wakeWrite })
            if (const auto open = std::exchange (*fd, -1); open >= 0)
                ::close (open);
    }

    void kill()
    {
        const juce::ScopedLock sl (lock);

        if (pid > 0 && ! reaped)
            ::kill (-pid, SIGKILL);
    }

    /** Hands the answer to the message thread, unless it is dropped by then. */
    static void deliver (std::shared_ptr<Run> run, Answer answer)
    {
        juce::MessageManager::callAsync ([run = std::move (run), answer = std::move (answer)]
        {
            const juce::ScopedLock sl (run->lock);

            if (! run->dropped && run->onAnswer)
                run->onAnswer (answer);
        });
    }

    /** Reads the answer until the dialog exits or closes its output, or is closed itself, then
        waits for the process and hands the answer on. What the dialog printed is in the pipe by
        the time it has exited; a process it left behind may hold the pipe open for as long as it
        runs, so its end is not waited for. */
    static void readFrom (std::shared_ptr<Run> run, int output)
    {
        std::string printed;
        bool tooLong = false;
        pollfd watched[] { { output, POLLIN, 0 }, { run->wakeRead, POLLIN, 0 }, { run->exited, POLLIN, 0 } };

        for (;;)
        {
            if (::poll (watched, 3, -1) < 0)
            {
                if (errno == EINTR)
                    continue;

                break;
            }

            if (watched[1].revents != 0)
                break;

            // Whatever is left to read comes first.
            if (watched[0].revents == 0)
            {
                if (watched[2].revents != 0)
                    break;

                continue;
            }

            char buffer[4096];
            const auto got = ::read (output, buffer, sizeof (buffer));

            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;

            if (got <= 0)
                break;

            if (printed.size() + (size_t) got > maxAnswerSize)
            {
                tooLong = true;
                break;
            }

            printed.append (buffer, (size_t) got);
        }

        ::close (output);

        if (tooLong)
            run->kill();

        // Waited for without reaping first, so that kill() never meets a number taken by
        // another process in between.
        siginfo_t info {};
        bool chosen = false;

        while (::waitid (P_PID, (id_t) run->pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}

        {
            const juce::ScopedLock sl (run->lock);
            run->reaped = true;
        }

        int status = 0;

        if (::waitpid (run->pid, &status, 0) == run->pid)
            chosen = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        else
            chosen = ! printed.empty(); // reaped by someone else (a host ignoring SIGCHLD): as JUCE does

        deliver (run, readAnswer (std::move (printed), tooLong, chosen));
    }
};

DesktopFileDialog::DesktopFileDialog() = default;

DesktopFileDialog::~DesktopFileDialog()
{
    close();
}

bool DesktopFileDialog::isInstalled()
{
    return chooseProgram().isNotEmpty();
}

void DesktopFileDialog::setProgramFolders (std::optional<juce::StringArray> folders)
{
    const std::lock_guard<std::mutex> sl (programFoldersLock);
    programFolders = std::move (folders);
}

bool DesktopFileDialog::open (Kind kind, const juce::String& title, const juce::File& start, const juce::String& wildcard,
                              std::function<void (const Answer&)> onAnswer)
{
    close();

    const auto program = chooseProgram();

    if (program.isEmpty())
        return false;

    const auto command = program.endsWith ("kdialog") ? kdialogCommand (kind, title, start, wildcard)
                                                      : zenityCommand (kind, title, start, wildcard);

    // The strings the process is started with, and the environment (with the window it belongs
    // to, where there is one, in place of any such entry).
    std::vector<std::string> arguments, environment;

    for (const auto& argument : command.arguments)
        arguments.push_back (argument.toStdString());

    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, "WINDOWID=", 9) != 0 || command.windowId == 0)
            environment.emplace_back (*entry);

    if (command.windowId != 0)
        environment.push_back ("WINDOWID=" + std::to_string (command.windowId));

    std::vector<char*> argv, envp;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    for (auto& entry : environment)
        envp.push_back (entry.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    auto started = std::make_shared<Run>();
    started->onAnswer = std::move (onAnswer);
    int output[2], wake[2];

    if (::pipe2 (output, O_CLOEXEC) != 0)
        return false;

    if (::pipe2 (wake, O_CLOEXEC) != 0)
    {
        ::close (output[0]);
        ::close (output[1]);
        return false;
    }

    started->wakeRead = wake[0];
    started->wakeWrite = wake[1];

    // Input from nothing, output into the pipe, messages to nothing, and no other descriptor of
    // this process (a host, or a library in it, may have left some open across exec); all
    // signals as they come.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
 #if QUMA_GLIBC_AT_LEAST (2, 34)
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
 #endif

    if (command.folder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, command.folder.getFullPathName().toRawUTF8());

    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto spawned = ::posix_spawn (&started->pid, program.toRawUTF8(), &actions, &attributes, argv.data(), envp.data());

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (output[1]);

    if (spawned != 0)
    {
        ::close (output[0]);
        return false;
    }

    // A descriptor that is readable once the dialog has exited. Without one (a kernel before
    // 5.3), the answer is read until the output closes.
 #ifdef SYS_pidfd_open
    started->exited = (int) ::syscall (SYS_pidfd_open, started->pid, 0);
 #endif

    try
    {
        started->reader = std::thread (&Run::readFrom, started, output[0]);
    }
    catch (const std::system_error& failure)
    {
        // No thread to spare (a process at its limit): the dialog goes at once, and the user
        // learns why nothing opened.
        ::close (output[0]);
        started->kill();

        while (::waitpid (started->pid, nullptr, 0) < 0 && errno == EINTR) {}

        started->reaped = true;
        started->closeDescriptors();
        Run::deliver (started, { {}, "no thread could be started to wait for the file dialog ("
                                         + juce::String (failure.what()) + ")" });
    }

    run = std::move (started);
    return true;
}

void DesktopFileDialog::close()
{
    const auto closing = std::exchange (run, nullptr);

    if (closing == nullptr)
        return;

    {
        const juce::ScopedLock sl (closing->lock);
        closing->dropped = true;
    }

    closing->kill();

    const char wake = 0;
    [[maybe_unused]] const auto written = ::write (closing->wakeWrite, &wake, 1);

    if (closing->reader.joinable())
        closing->reader.join();
}

#else

//==============================================================================
struct DesktopFileDialog::Run
{
};

DesktopFileDialog::DesktopFileDialog() = default;
DesktopFileDialog::~DesktopFileDialog() = default;

bool DesktopFileDialog::isInstalled() { return false; }

void DesktopFileDialog::setProgramFolders (std::optional<juce::StringArray>) {}

bool DesktopFileDialog::open (Kind, const juce::String&, const juce::File&, const juce::String&, std::function<void (const Answer&)>)
{
    return false;
}

void DesktopFileDialog::close() {}

#endif
