#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

/**
    Whether the editor paints through OpenGL or in software.

    OpenGL pays off only where a graphics card draws: on a software rasterizer (Mesa's llvmpipe,
    softpipe or swrast, as in virtual machines, remote desktops and on machines without a GPU
    driver) the render thread costs most of a core while the window sits idle, and the framework's
    own software renderer paints the same picture for a fraction of it. Without GLX an attached
    context would crash the render thread, so software painting is the only choice there.
*/
namespace OpenGLChoice
{
    /** Environment switch that forces the OpenGL path wherever the X server offers GLX, even on a
        software rasterizer ("1", "true", "yes", "y" or "on"). */
    inline constexpr const char* forceSwitchName = "QUMA_FORCE_OPENGL";

    /** True for the renderer name of a software rasterizer, and for an empty name (no context
        could be made current, so OpenGL is not to be relied on). */
    bool isSoftwareRenderer (const juce::String& rendererName);

    /** How Mesa reads its boolean switches: "1", "true", "yes", "y" (any letter case) are on; "on"
        is also accepted. Anything else, and an unset variable, is off. */
    bool isSwitchOn (const juce::String& value);

    /** The decision. `forceSwitch` and `alwaysSoftware` are the values of QUMA_FORCE_OPENGL and
        LIBGL_ALWAYS_SOFTWARE; `readRenderer` is asked for the renderer name only when the
        answer depends on it. */
    bool shouldUseOpenGL (bool serverHasGLX, const juce::String& forceSwitch, const juce::String& alwaysSoftware,
                          const std::function<juce::String()>& readRenderer);

    /** How long the window waits for the renderer's name before it paints in software: a graphics
        driver that hangs must not freeze the host's message thread with it. */
    inline constexpr std::chrono::milliseconds rendererCheckTimeout { 2500 };

    /** Runs `probe` on a thread of its own and returns its answer, or an empty text when it has
        not answered within `limit` or no thread could be started. A probe that answers in time
        has ended when this returns, and the host may unload the plug-in afterwards. A probe
        still running at the limit is left to finish on its own, its late answer dropped; so that
        it can never run code of an unloaded plug-in, the shared object holding this code then
        stays loaded for the rest of the process (on Linux; the program itself is never unloaded).
        The object is held from before the thread starts; where it cannot be held, no probe is
        started and the answer is empty. */
    juce::String readRendererWithin (std::chrono::milliseconds limit, std::function<juce::String()> probe);

   #if JUCE_LINUX || JUCE_BSD
    /** True when the X server named by DISPLAY can be reached and offers GLX. */
    bool serverHasGLX();

    /** The GL_RENDERER text of a short-lived context on a connection of our own, made on a thread
        of its own so that the caller's current context stays untouched. Empty when no context
        could be made current, when the X server answered with an error on the way, when the
        answer takes longer than rendererCheckTimeout, or while an earlier check still hangs. */
    juce::String readRenderer();
   #endif
}
