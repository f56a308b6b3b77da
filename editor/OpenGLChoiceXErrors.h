#pragma once

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <functional>

namespace OpenGLChoice
{
    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

    /** Runs `read` with an X error handler of ours installed, and returns its answer, or an empty
        text when the X server sent errors for `display` meanwhile, or at once while an earlier
        read has not finished. Xlib keeps one handler for the whole process: ours counts the
        errors of `display` instead of ending the process, and hands those of every other
        connection (the host's, JUCE's) to the handler that was installed before. At the end, ours
        is taken out only when it is still the installed one: a handler that another thread
        installed meanwhile stays. `setHandler` is XSetErrorHandler, or a stand-in in tests. */
    juce::String readCountingErrors (Display* display, const std::function<juce::String()>& read,
                                     SetErrorHandler setHandler = XSetErrorHandler);
}
