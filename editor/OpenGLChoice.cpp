#include "OpenGLChoice.h"

#if JUCE_LINUX || JUCE_BSD
 #include <GL/gl.h>
 #include <GL/glx.h>
 #include <X11/Xlib.h>

 #include <atomic>
 #include <system_error>
 #include <thread>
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

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib has one error handler for the whole process; while the renderer is read, this one counts
// the errors of our own connection instead of ending the process, and hands the errors of every
// other connection (the host's, JUCE's) to the handler that was there before.
std::atomic<Display*> probedDisplay { nullptr };
std::atomic<int> probeErrors { 0 };
std::atomic<XErrorHandler> handlerBeforeProbe { nullptr };

int countProbeError (Display* display, XErrorEvent* error)
{
    if (display == probedDisplay.load())
    {
        ++probeErrors;
        return 0;
    }

    const auto previous = handlerBeforeProbe.load();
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
} // namespace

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
    juce::String renderer;

    const auto readOnOwnConnection = [&renderer]
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        probedDisplay = display;
        probeErrors = 0;
        const auto previousHandler = XSetErrorHandler (countProbeError);
        handlerBeforeProbe = previousHandler;

        renderer = readRendererOn (display);
        XSync (display, False);

        XSetErrorHandler (previousHandler);
        handlerBeforeProbe = nullptr;
        probedDisplay = nullptr;

        if (probeErrors > 0)
            renderer = {};

        XCloseDisplay (display);
    };

    try
    {
        std::thread probe (readOnOwnConnection);
        probe.join();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: without a renderer name the window paints in software.
    }

    return renderer;
}
#endif
