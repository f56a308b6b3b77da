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
/** A reference on the shared object that holds this code (the plug-in's library, which a host may
    dlclose at any time), taken from the loader as a dlopen of what is loaded already: while it is
    held, the library stays mapped. Given back when this goes, unless keepForGood() was called.
    Code that is part of the program itself (Standalone, tests) is never unloaded: nothing needs
    holding there, and it counts as held. */
class ReferenceOnOurCode
{
public:
    ReferenceOnOurCode()
    {
       #if JUCE_LINUX
        Dl_info info {};
        link_map* ours = nullptr;

        if (dladdr1 (reinterpret_cast<void*> (&OpenGLChoice::readRendererWithin), &info, reinterpret_cast<void**> (&ours),
                     RTLD_DL_LINKMAP) == 0
            || ours == nullptr || ours->l_name == nullptr)
            return;

        // The program itself has no name of its own in the loader's list.
        if (*ours->l_name == '\0')
        {
            held = true;
            return;
        }

        name = ours->l_name;
        handle = dlopen (name, RTLD_NOW | RTLD_NOLOAD);
        held = handle != nullptr;
       #else
        // Only the Linux builds are made as shared objects with this check so far.
        held = true;
       #endif
    }

    /** Only once no thread of ours runs in the library any more: the host may unload it then. */
    ~ReferenceOnOurCode()
    {
       #if JUCE_LINUX
        if (handle != nullptr)
            dlclose (handle);
       #endif
    }

    bool isHeld() const noexcept { return held; }

    /** The reference is never given back, and the library is marked as never to be unloaded (so
        that not even a host that closes it once too often unmaps it): it stays for the rest of
        the process. */
    void keepForGood() noexcept
    {
       #if JUCE_LINUX
        if (handle != nullptr)
            dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
       #endif

        handle = nullptr;
    }

private:
    const char* name = nullptr;
    void* handle = nullptr;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ReferenceOnOurCode)
};
} // namespace

juce::String OpenGLChoice::readRendererWithin (std::chrono::milliseconds limit, std::function<juce::String()> probe)
{
    // The probe's thread runs our code and may outlive this call, while the host may unload the
    // plug-in. Taken before the thread starts, so that no moment is left in which the thread runs
    // in a library that nothing holds.
    ReferenceOnOurCode ourCode;

    if (! ourCode.isHeld())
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
    std::thread prober;

    try
    {
        prober = std::thread ([answer, probe = std::move (probe)]
        {
            auto renderer = probe();
            const std::lock_guard<std::mutex> locked (answer->lock);
            answer->renderer = std::move (renderer);
            answer->ready = true;
            answer->given.notify_all();
        });
    }
    catch (const std::system_error&)
    {
        // No thread to spare: without a renderer name the window paints in software.
        return {};
    }

    {
        std::unique_lock<std::mutex> locked (answer->lock);

        if (answer->given.wait_for (locked, limit, [&answer] { return answer->ready; }))
        {
            // The thread has nothing left to wait for, only its last steps in our code: once it
            // has ended, the reference goes and the host is free to unload the library.
            locked.unlock();
            prober.join();
            return answer->renderer;
        }
    }

    // Not answered in time: the thread is left to finish on its own (its late answer is dropped),
    // and the library stays loaded for good, so that it never returns into unloaded code.
    ourCode.keepForGood();
    prober.detach();
    return {};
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
