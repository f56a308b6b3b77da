#include "OpenGLChoice.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#if JUCE_LINUX
 #include <dlfcn.h>
 #include <link.h>
#endif

#if JUCE_LINUX || JUCE_BSD
 #include "OpenGLChoiceXErrors.h"

 #include <GL/gl.h>
 #include <GL/glx.h>

 #include <atomic>
#endif

bool OpenGLChoice::isSoftwareRenderer (const juce::String& rendererName)
{
    if (rendererName.trim().isEmpty())
        return true;

    // llvmpipe and softpipe (Gallium), swrast and "Software Rasterizer" (Mesa's older drivers).
    for (const auto* name : { "llvmpipe", "softpipe", "swrast", "software rasterizer" })
        if (rendererName.containsIgnoreCase (name))
            return true;

    return false;
}

bool OpenGLChoice::isSwitchOn (const juce::String& value)
{
    const auto word = value.trim().toLowerCase();
    return word == "1" || word == "true" || word == "yes" || word == "y" || word == "on";
}

bool OpenGLChoice::shouldUseOpenGL (bool serverHasGLX, const juce::String& forceSwitch, const juce::String& alwaysSoftware,
                                    const std::function<juce::String()>& readRenderer)
{
    if (! serverHasGLX)
        return false;

    if (isSwitchOn (forceSwitch))
        return true;

    if (isSwitchOn (alwaysSoftware))
        return false;

    return ! isSoftwareRenderer (readRenderer());
}

namespace
{
/** Keeps the shared object that holds this code in memory for the rest of the process, so that a
    thread of ours left running can never return into code the host has unloaded (the plug-in's
    library, which a host may dlclose while a renderer check still hangs in the driver). True
    when our code stays: held, or part of the program itself (Standalone, tests), which is never
    unloaded. Asked once; what holds it is never let go. */
bool keepOurCodeLoaded()
{
   #if JUCE_LINUX
    static const bool kept = []
    {
        Dl_info info {};
        link_map* ours = nullptr;

        if (dladdr1 (reinterpret_cast<void*> (&keepOurCodeLoaded), &info, reinterpret_cast<void**> (&ours),
                     RTLD_DL_LINKMAP) == 0
            || ours == nullptr || ours->l_name == nullptr)
            return false;

        // The program itself has no name of its own in the loader's list.
        if (*ours->l_name == '\0')
            return true;

        return dlopen (ours->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();

    return kept;
   #else
    // Only the Linux builds are made as shared objects with this check so far; nothing is held elsewhere.
    return true;
   #endif
}
} // namespace

juce::String OpenGLChoice::readRendererWithin (std::chrono::milliseconds limit, std::function<juce::String()> probe)
{
    // The probe's thread may outlive this call, and the host may unload the plug-in meanwhile.
    if (! keepOurCodeLoaded())
        return {};

    // Shared with the probe's thread, which may outlive this call.
    struct Answer
    {
        std::mutex lock;
        std::condition_variable given;
        bool ready = false;
        juce::String renderer;
    };

    const auto answer = std::make_shared<Answer>();

    try
    {
        std::thread ([answer, probe = std::move (probe)]
        {
            auto renderer = probe();
            const std::lock_guard<std::mutex> locked (answer->lock);
            answer->renderer = std::move (renderer);
            answer->ready = true;
            answer->given.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: without a renderer name the window paints in software.
        return {};
    }

    std::unique_lock<std::mutex> locked (answer->lock);

    if (! answer->given.wait_for (locked, limit, [&answer] { return answer->ready; }))
        return {};

    return answer->renderer;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
std::mutex readingLock;                     // held for a whole read: one at a time, even a hung one
std::mutex handlerLock;                     // installing ours and storing the one before are one step
XErrorHandler handlerBeforeProbe = nullptr; // guarded by handlerLock; kept, as ours may be put back later
std::atomic<Display*> probedDisplay { nullptr };
std::atomic<int> probeErrors { 0 };

int countProbeError (Display* display, XErrorEvent* error)
{
    if (display == probedDisplay.load())
    {
        ++probeErrors;
        return 0;
    }

    XErrorHandler previous = nullptr;
    {
        const std::lock_guard<std::mutex> locked (handlerLock);
        previous = handlerBeforeProbe;
    }

    return previous != nullptr ? previous (display, error) : 0;
}

juce::String readRendererOn (Display* display)
{
    int errorBase = 0, eventBase = 0;

    if (! glXQueryExtension (display, &errorBase, &eventBase))
        return {};

    int attributes[] = { GLX_RGBA, None };
    auto* visual = glXChooseVisual (display, DefaultScreen (display), attributes);

    if (visual == nullptr)
        return {};

    const auto root = RootWindow (display, visual->screen);
    XSetWindowAttributes windowAttributes {};
    windowAttributes.colormap = XCreateColormap (display, root, visual->visual, AllocNone);
    const auto window = XCreateWindow (display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                       CWColormap | CWBorderPixel, &windowAttributes);
    juce::String renderer;

    if (auto context = glXCreateContext (display, visual, nullptr, True))
    {
        if (glXMakeCurrent (display, window, context))
        {
            if (const auto* text = glGetString (GL_RENDERER))
                renderer = juce::String (reinterpret_cast<const char*> (text));

            glXMakeCurrent (display, None, nullptr);
        }

        glXDestroyContext (display, context);
    }

    XDestroyWindow (display, window);
    XFreeColormap (display, windowAttributes.colormap);
    XFree (visual);
    return renderer;
}

juce::String readRendererOnOwnConnection()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto renderer = OpenGLChoice::readCountingErrors (display, [display]
    {
        auto name = readRendererOn (display);
        XSync (display, False);
        return name;
    });

    XCloseDisplay (display);
    return renderer;
}
} // namespace

juce::String OpenGLChoice::readCountingErrors (Display* display, const std::function<juce::String()>& read,
                                               SetErrorHandler setHandler)
{
    const std::unique_lock<std::mutex> onlyReader (readingLock, std::try_to_lock);

    if (! onlyReader.owns_lock())
        return {};

    probedDisplay = display;
    probeErrors = 0;
    XErrorHandler before = nullptr;
    {
        const std::lock_guard<std::mutex> locked (handlerLock);
        const auto previous = setHandler (countProbeError);

        // Ours is still there when a handler installed over it gave it back after the last read.
        if (previous != countProbeError)
            handlerBeforeProbe = previous;

        before = handlerBeforeProbe;
    }

    auto renderer = read();

    // Whatever another thread installed meanwhile stays installed (and may hand errors on to ours).
    const auto current = setHandler (before);

    if (current != countProbeError)
        setHandler (current);

    probedDisplay = nullptr;
    return probeErrors > 0 ? juce::String() : renderer;
}

bool OpenGLChoice::serverHasGLX()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int opcode = 0, firstEvent = 0, firstError = 0;
    const bool hasGLX = XQueryExtension (display, "GLX", &opcode, &firstEvent, &firstError) != 0;
    XCloseDisplay (display);
    return hasGLX;
}

juce::String OpenGLChoice::readRenderer()
{
    return readRendererWithin (rendererCheckTimeout, readRendererOnOwnConnection);
}
#endif
