#include "RealWindow.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <iostream>

namespace
{
/** A second connection to the display beside JUCE's own. It creates the window-manager atoms
    that JUCE looks up (without creating them) when it first connects and later hands to the
    server as they are: on a bare X server a missing one is 0, which the server refuses with an
    error that ends the process. It stays open, since the server forgets its atoms whenever its
    last client goes, and it changes window properties to nudge JUCE (see RealWindow::nudge). */
class SideConnection
{
public:
    static SideConnection& get()
    {
        static SideConnection connection;
        return connection;
    }

    bool isOpen() const { return display != nullptr; }

    void touch (unsigned long window)
    {
        if (display == nullptr)
            return;

        const long value = ++nudges;
        changeProperty (display, window, nudgeAtom, 19 /* XA_INTEGER */, 32, 0 /* PropModeReplace */, &value, 1);
        flush (display);
    }

private:
    SideConnection()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW);

        if (x11 == nullptr)
            return;

        const auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (x11, "XInternAtom"));
        changeProperty = reinterpret_cast<ChangeProperty> (dlsym (x11, "XChangeProperty"));
        flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));

        if (openDisplay == nullptr || internAtom == nullptr || changeProperty == nullptr || flush == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL" })
            internAtom (display, name, 0);

        nudgeAtom = internAtom (display, "QUMA_TEST_NUDGE", 0);
    }

    using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const void*, int);

    void* display = nullptr;
    ChangeProperty changeProperty = nullptr;
    int (*flush) (void*) = nullptr;
    unsigned long nudgeAtom = 0;
    long nudges = 0;
};

/** Where this process last handled a pointer event, whichever component got it. */
struct SeenPointer : juce::MouseListener
{
    static SeenPointer& get()
    {
        static SeenPointer seen;
        return seen;
    }

    void mouseEnter (const juce::MouseEvent& e) override { seen (e); }
    void mouseMove (const juce::MouseEvent& e) override  { seen (e); }
    void mouseDrag (const juce::MouseEvent& e) override  { seen (e); }
    void mouseDown (const juce::MouseEvent& e) override  { seen (e); }

    // From the event's unrounded position: a scaled view would round its local pixel first.
    void seen (const juce::MouseEvent& e) { at = e.eventComponent->localPointToGlobal (e.position).roundToInt(); }

    juce::Point<int> at { -1, -1 };

private:
    SeenPointer() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
};
} // namespace

juce::String RealWindow::whyUnavailable()
{
    // These tests move the display's pointer: never that of a person's desktop session.
    if (juce::SystemStats::getEnvironmentVariable ("QUMA_WINDOW_TESTS", {}).isEmpty())
        return "runs only in the window ctest entries, on a private virtual display";

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "needs an X display";

    if (! run ("xdotool version"))
        return "needs xdotool";

    return {};
}

bool RealWindow::prepareDisplay()
{
    return SideConnection::get().isOpen();
}

RealWindow::RealWindow (juce::Component& topLevelWindow) : window (topLevelWindow)
{
    jassert (window.isOnDesktop());
    SeenPointer::get();
}

RealWindow::~RealWindow()
{
    // Nothing may stay pressed for the next test.
    if (pointer().isDragging())
        release();
}

bool RealWindow::run (const juce::String& command, int timeoutMs)
{
    juce::ChildProcess child;

    if (! child.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return false;

    // Drain the output as it comes, so that a chatty command never blocks on a full pipe.
    juce::String output;
    const bool finished = TestSupport::pumpUntil ([&child, &output]
    {
        char buffer[256];
        while (const int n = child.readProcessOutput (buffer, (int) sizeof (buffer)))
            output += juce::String::fromUTF8 (buffer, n);
        return ! child.isRunning();
    }, timeoutMs);

    if (! finished)
    {
        child.kill();
        std::cerr << command << ": timed out" << std::endl;
        return false;
    }

    if (child.getExitCode() != 0)
    {
        std::cerr << command << ": " << output << std::endl;
        return false;
    }

    return true;
}

void RealWindow::nudge() const
{
    if (auto* peer = window.getPeer())
        SideConnection::get().touch ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
}

bool RealWindow::waitFor (const std::function<bool()>& condition, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        nudge();
        TestSupport::pumpMessages (10);
    }

    return true;
}

bool RealWindow::waitUntilShown()
{
    if (! waitFor ([this] { return window.isShowing() && window.getPeer() != nullptr; }))
        return false;

    // Off every window first, so that coming back in is an event this process must handle.
    if (! xdotool ("mousemove 0 0"))
        return false;

    const auto inside = onScreen (window, juce::Point<int> (2, 2));

    if (! xdotool ("mousemove " + juce::String (inside.x) + " " + juce::String (inside.y)))
        return false;

    return waitFor ([this, inside]
    {
        auto* under = pointer().getComponentUnderMouse();
        return SeenPointer::get().at == inside && under != nullptr && (under == &window || window.isParentOf (under));
    });
}

juce::Point<int> RealWindow::onScreen (const juce::Component& c, juce::Point<float> local)
{
    return c.localPointToGlobal (local).roundToInt();
}

bool RealWindow::moveTo (juce::Point<int> screen) const
{
    return xdotool ("mousemove " + juce::String (screen.x) + " " + juce::String (screen.y))
        && waitFor ([screen] { return SeenPointer::get().at == screen; });
}

bool RealWindow::press() const
{
    return xdotool ("mousedown 1") && waitFor ([] { return pointer().isDragging(); });
}

bool RealWindow::release() const
{
    return xdotool ("mouseup 1") && waitFor ([] { return ! pointer().isDragging(); });
}

bool RealWindow::doubleClick() const
{
    return xdotool ("click --repeat 2 --delay 80 1")
        && waitFor ([] { return ! pointer().isDragging() && pointer().getNumberOfMultipleClicks() >= 2; });
}

juce::String RealWindow::windowId() const
{
    auto* peer = window.getPeer();
    return peer != nullptr ? juce::String ((juce::pointer_sized_uint) peer->getNativeHandle()) : juce::String();
}

juce::Image RealWindow::capture (const juce::String& suffix) const
{
    const auto file = TestSupport::getDataFolder().getChildFile ("capture.png");
    file.deleteFile();

    if (! run ("import -window " + windowId() + " " + file.getFullPathName()))
        return {};

    // QUMA_CAPTURE_DIR keeps every capture for a person to look at.
    const auto keep = juce::SystemStats::getEnvironmentVariable ("QUMA_CAPTURE_DIR", {});
    if (keep.isNotEmpty())
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        file.copyFileTo (juce::File (keep).getChildFile (juce::String (test->name()) + suffix + ".png"));
    }

    return juce::ImageFileFormat::loadFrom (file);
}
