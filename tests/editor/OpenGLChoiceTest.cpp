// Whether the editor paints through OpenGL: from what the X server offers, the two environment
// switches and the renderer's name; a renderer check that hangs, also while the host unloads the
// plug-in, and Xlib's one error handler.
#include "OpenGLChoice.h"
#include "DeadlockWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#if JUCE_LINUX || JUCE_BSD
 #include "OpenGLChoiceXErrors.h"

 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

TEST (OpenGLChoice, FollowsTheServerTheSwitchesAndTheRenderer)
{
    struct Case
    {
        bool hasGLX;
        const char* force;
        const char* alwaysSoftware;
        const char* renderer;
        bool expectOpenGL;
        bool expectRendererRead;
    };

    const Case cases[] = {
        // Hardware renderers (Mesa's own drivers name their LLVM too, but are no llvmpipe).
        { true, "", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true, true },
        { true, "", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true },
        // Software rasterizers, in any letter case, and no renderer at all.
        { true, "", "", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        { true, "", "", "LLVMPIPE (LLVM 11.0.1, 128 bits)", false, true },
        { true, "", "", "softpipe", false, true },
        { true, "", "", "Software Rasterizer", false, true },
        { true, "", "", "Mesa swrast", false, true },
        { true, "", "", "", false, true },
        { true, "", "", "   ", false, true },
        // LIBGL_ALWAYS_SOFTWARE decides without a context; its "off" words leave it to the renderer.
        { true, "", "1", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "true", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "Yes", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { true, "", "0", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "false", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        { true, "", "0", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        // The force switch wins over a software renderer and LIBGL_ALWAYS_SOFTWARE ...
        { true, "1", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false },
        { true, " on ", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false },
        { true, "1", "1", "", true, false },
        { true, "0", "", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true },
        { true, "no", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true },
        // ... but never over a server without GLX, where the render thread would crash.
        { false, "", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
        { false, "1", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("GLX ") + (c.hasGLX ? "yes" : "no") + ", force \"" + c.force + "\", always software \""
                      + c.alwaysSoftware + "\", renderer \"" + c.renderer + "\"");
        bool rendererRead = false;
        const auto renderer = [&]
        {
            rendererRead = true;
            return juce::String (c.renderer);
        };

        EXPECT_EQ (OpenGLChoice::shouldUseOpenGL (c.hasGLX, c.force, c.alwaysSoftware, renderer), c.expectOpenGL);
        EXPECT_EQ (rendererRead, c.expectRendererRead);
    }
}

TEST (OpenGLChoice, PaintsInSoftwareWhenTheRendererCheckDoesNotAnswerInTime)
{
    // The probe waits at a gate, as in a graphics driver that hangs, until the test opens it.
    struct Gate
    {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };

    struct Case
    {
        const char* what;
        bool driverHangs;
        bool expectOpenGL;
    };

    const Case cases[] = {
        { "the driver answers", false, true },
        { "the driver hangs", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto gate = std::make_shared<Gate>();
        gate->open = ! c.driverHangs;
        const std::weak_ptr<Gate> heldByProbe = gate;

        {
            const auto probe = [gate]
            {
                std::unique_lock<std::mutex> locked (gate->lock);
                gate->opened.wait (locked, [&gate] { return gate->open; });
                return juce::String ("NVIDIA GeForce RTX 3060/PCIe/SSE2");
            };

            const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (60), "the renderer check waited for a hung driver");
            EXPECT_EQ (OpenGLChoice::shouldUseOpenGL (true, "", "", [&probe]
                       {
                           return OpenGLChoice::readRendererWithin (OpenGLChoice::rendererCheckTimeout, probe);
                       }),
                       c.expectOpenGL);
        }

        // The driver comes back later: the probe left behind answers into what it shares, and ends.
        {
            const std::lock_guard<std::mutex> locked (gate->lock);
            gate->open = true;
        }

        gate->opened.notify_all();
        gate.reset();
        const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (60), "the probe left behind never ended");

        while (! heldByProbe.expired())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A stand-in for Xlib's one error handler of the process, and for two connections: the one the
// renderer check reads on, and one of another thread (the host's, JUCE's).
std::atomic<XErrorHandler> installedHandler { nullptr };
char probedConnection = 0, otherConnection = 0;
Display* const probedDisplay = reinterpret_cast<Display*> (&probedConnection);
Display* const otherDisplay = reinterpret_cast<Display*> (&otherConnection);
std::atomic<int> errorsSeenBefore { 0 };

int handlerBefore (Display* display, XErrorEvent*)
{
    if (display == otherDisplay)
        ++errorsSeenBefore;

    return 0;
}

int otherThreadsHandler (Display*, XErrorEvent*)
{
    return 0;
}

XErrorHandler setHandler (XErrorHandler handler)
{
    return installedHandler.exchange (handler);
}

void sendError (Display* display)
{
    XErrorEvent event {};
    event.display = display;
    installedHandler.load() (display, &event);
}

void startLikeTheHost()
{
    installedHandler = handlerBefore;
    errorsSeenBefore = 0;
}
} // namespace

TEST (OpenGLChoiceXErrors, AHandlerInstalledMeanwhileStaysInstalled)
{
    struct Case
    {
        const char* what;
        bool otherThreadInstallsItsOwn;
        XErrorHandler expectInstalledAfter;
    };

    const Case cases[] = {
        { "nobody else installs one", false, handlerBefore },
        { "another thread installs its own while the renderer is read", true, otherThreadsHandler },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startLikeTheHost();

        OpenGLChoice::readCountingErrors (probedDisplay, [&c]
        {
            if (c.otherThreadInstallsItsOwn)
                setHandler (otherThreadsHandler);

            return juce::String ("llvmpipe");
        }, setHandler);

        EXPECT_EQ (installedHandler.load(), c.expectInstalledAfter);
    }
}

TEST (OpenGLChoiceXErrors, ErrorsOfOtherConnectionsReachTheHandlerInstalledBefore)
{
    startLikeTheHost();

    // An error of another connection comes in the moment ours is installed. The install gives it
    // a little time to be handled, so that it overtakes a store of the handler before that comes
    // only after the install.
    static std::thread errorInFlight;
    static std::atomic<bool> errorHandled { false };
    errorHandled = false;

    const OpenGLChoice::SetErrorHandler installWithErrorInFlight = [] (XErrorHandler handler)
    {
        const auto previous = setHandler (handler);

        if (! errorInFlight.joinable())
        {
            errorInFlight = std::thread ([]
            {
                sendError (otherDisplay);
                errorHandled = true;
            });

            for (int i = 0; i < 40 && ! errorHandled; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return previous;
    };

    // Another thread installs its own handler over ours while the renderer is read, and puts back
    // the one it found (ours) only after the read has ended.
    XErrorHandler foundByOtherThread = nullptr;
    OpenGLChoice::readCountingErrors (probedDisplay, [&foundByOtherThread]
    {
        foundByOtherThread = setHandler (otherThreadsHandler);
        return juce::String ("llvmpipe");
    }, installWithErrorInFlight);

    errorInFlight.join();
    EXPECT_EQ (errorsSeenBefore.load(), 1) << "the error that came in as ours was installed";

    errorsSeenBefore = 0;
    setHandler (foundByOtherThread);
    sendError (otherDisplay);
    EXPECT_EQ (errorsSeenBefore.load(), 1) << "an error after the other thread put ours back";
}
#endif

#if defined (QUMA_UNLOAD_WHILE_CHECKING_EXE) && defined (QUMA_RENDERER_CHECK_LIBRARY)
namespace
{
/** Runs tests/unload/UnloadWhileChecking.cpp in a process of its own, so that a crash there fails
    the test, not the test program. Returns how it ended and what it printed. */
std::pair<juce::String, juce::String> runUnloadWhileChecking (const char* check, const char* waitMilliseconds)
{
    int pipeEnds[2];

    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return { "no pipe", {} };

    const char* arguments[] = { QUMA_UNLOAD_WHILE_CHECKING_EXE, QUMA_RENDERER_CHECK_LIBRARY, check, waitMilliseconds, nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const bool started = posix_spawn (&pid, arguments[0], &actions, nullptr, const_cast<char**> (arguments), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    std::string output;
    char buffer[256];

    for (ssize_t got; started && (got = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        output.append (buffer, (size_t) got);

    close (pipeEnds[0]);
    int status = 0;

    if (! started || waitpid (pid, &status, 0) != pid)
        return { "not started", {} };

    const auto ending = WIFSIGNALED (status) ? "killed by signal " + juce::String (WTERMSIG (status))
                                             : "exit " + juce::String (WEXITSTATUS (status));
    return { ending, juce::String (output) };
}
} // namespace

TEST (OpenGLChoice, AHostUnloadsThePluginAfterACheckThatAnsweredAndKeepsRunningWhileTheDriverHangs)
{
    // The check's library is built so that an unload really unmaps it (as a clang build of the
    // plug-in is). A stalled driver hangs past the check's limit and answers only after the
    // unload; a driver that answers at once is waited for as long as it takes.
    struct Case
    {
        const char* what;
        const char* check;
        const char* waitMilliseconds;
        const char* expectedOutput;
    };

    const Case cases[] = {
        // Without a check, the library does go: the run below could catch the fault.
        { "no check started", "none", "100", "mapped after unload: no\nthreads ended" },
        // A check that answered leaves nothing running: the library goes, so that a host can load
        // an updated one in its place.
        { "a check answered in time", "answered", "600000", "answered in time: yes\nmapped after unload: no\nthreads ended" },
        { "a check left waiting for the driver", "stalled", "100", "answered in time: no\nmapped after unload: yes\nthreads ended" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto [ending, output] = runUnloadWhileChecking (c.check, c.waitMilliseconds);
        EXPECT_EQ (ending, juce::String ("exit 0")) << output;
        EXPECT_TRUE (output.startsWith (c.expectedOutput)) << output;
    }
}
#endif
