#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Drives a real top-level window on the X display from outside the process, as a person would:
    xdotool moves the pointer and presses its buttons, `import` captures the screen.

    Every step waits until this process has handled the events it caused, so no step overtakes
    the one before it however slowly the machine runs. While it waits it keeps the message loop
    running and nudges JUCE to read X events that Xlib has already queued (see nudge()).

    Construct one after the window is on the desktop; only one exists at a time. */
class RealWindow
{
public:
    /** Why window tests cannot run here, or empty when they can: they need QUMA_WINDOW_TESTS
        (set by their ctest entries, which start a private display), a display and xdotool. */
    static juce::String whyUnavailable();

    /** Creates the window-manager atoms a bare virtual X server lacks. Call before anything in
        this process opens a window; true when the display could be reached. */
    static bool prepareDisplay();

    explicit RealWindow (juce::Component& topLevelWindow);
    ~RealWindow();

    /** Runs a command while the message loop keeps running; true when it exits with 0 in time. */
    static bool run (const juce::String& command, int timeoutMs = 30000);

    bool xdotool (const juce::String& arguments) const { return run ("xdotool " + arguments); }

    /** Runs the message loop, nudging the window, until the condition holds; false on time-out
        (generous, for sanitizer builds on a loaded machine). */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000) const;

    /** Waits until the window is shown and this process has seen the pointer over it. */
    bool waitUntilShown();

    /** Screen coordinates of a point of a component. */
    static juce::Point<int> onScreen (const juce::Component& c, juce::Point<float> local);
    static juce::Point<int> onScreen (const juce::Component& c, juce::Point<int> local) { return onScreen (c, local.toFloat()); }
    static juce::Point<int> centreOf (const juce::Component& c) { return c.getScreenBounds().getCentre(); }

    /** Moves the pointer (a button may be held) and waits until this process has seen it there. */
    bool moveTo (juce::Point<int> screen) const;
    bool moveTo (const juce::Component& c, juce::Point<float> local) const { return moveTo (onScreen (c, local)); }
    bool moveTo (const juce::Component& c, juce::Point<int> local) const { return moveTo (onScreen (c, local)); }

    /** Presses or releases the left button and waits until this process has handled it. */
    bool press() const;
    bool release() const;
    bool click() const { return press() && release(); }

    /** Two clicks close enough in time to count as a double click; waits for the second release. */
    bool doubleClick() const;

    /** What the X server shows in the window right now (an invalid image on failure).
        QUMA_CAPTURE_DIR keeps a copy named after the test and the given suffix. */
    juce::Image capture (const juce::String& suffix = {}) const;

    juce::String windowId() const;

    static juce::MouseInputSource pointer() { return juce::Desktop::getInstance().getMainMouseSource(); }

private:
    /** Changes a property of the window over a second connection. JUCE reads X events only when
        its socket becomes readable; events that Xlib has already pulled into its queue while
        waiting for a reply (painting does that) would wait there until more data arrives. The
        property change makes the server send JUCE an event, so that it drains its queue. */
    void nudge() const;

    juce::Component& window;
};

/** The first top-level window of the given kind on the desktop, or null. */
template <typename WindowType>
WindowType* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            return window;

    return nullptr;
}

/** The first component of the given kind inside the parent (at any depth) that matches, or null. */
template <typename Type>
Type* findInside (juce::Component& parent, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;

        if (auto* found = findInside (*child, matches))
            return found;
    }

    return nullptr;
}

/** The first text button inside the parent with the given text, or null. */
inline juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    return findInside<juce::TextButton> (parent, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}
