// The editor in a real X window, operated from outside the process as a person would: xdotool
// moves the pointer and presses the buttons, `import` captures what is on screen. Audio runs on a
// thread of its own the whole time, as in a host. Run under xvfb-run; QUMA_EXPECT_OPENGL says
// whether the X server offers GLX (1) or not (0), so that both painting paths are checked.
#include "HostStandIn.h"
#include "PluginEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

// The pointer events reach the window through the X server, so what they change is checked
// once this process has handled them: the message loop runs until the condition holds.
#define EXPECT_EVENTUALLY(condition) \
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return (condition); }, 10000)) << #condition

namespace
{
const juce::Identifier panelKey ("adv_panel");

// A host answers X protocol errors itself; this one reports them and goes on. (A bare X server
// has no window manager, and JUCE asks for some of its properties; Xlib's own handler would end
// the process at the first such error.)
int reportXError (Display* display, XErrorEvent* event)
{
    char text[128] {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::cerr << "X error (ignored): " << text << std::endl;
    return 0;
}

class EditorWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XSetErrorHandler (reportXError); }

    void SetUp() override
    {
        TestSupport::clearDataFolder();
        host = std::make_unique<HostStandIn>();
        host->prepare (48000.0, 256);
        audio = std::thread ([this] { runAudio(); });
    }

    void TearDown() override
    {
        editor.reset();
        running = false;
        audio.join();
        host.reset();
    }

    void runAudio()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        long phase = 0;

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.02 * (double) (phase + i)));

            phase += 256;
            host->processBlock (buffer);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    TemplateEffectAudioProcessor& processor() { return dynamic_cast<TemplateEffectAudioProcessor&> (host->getProcessor()); }
    juce::ValueTree state() { return processor().parameterManager.apvts->state; }
    float parameter (const char* id) { return host->getParameter (id); }
    TemplateEditorComponent& view() { return editor->getMainView(); }

    /** Opens the editor as a top-level window on the X display and waits until it is shown. */
    void openWindow()
    {
        editor.reset (dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor().createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setOpaque (true);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (20, 20);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        TestSupport::pumpMessages (500);
        ASSERT_EQ (xdo ("getwindowgeometry " + windowId()), 0);
    }

    juce::String windowId() const
    {
        return juce::String ((juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
    }

    /** Runs a command (xdotool, import) while this process keeps handling its events. */
    static int run (const juce::String& command)
    {
        juce::ChildProcess child;

        if (! child.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
            return -1;

        // Drain the output as it comes, so that a chatty command never blocks on a full pipe.
        juce::String output;
        const bool finished = TestSupport::pumpUntil ([&child, &output]
        {
            char buffer[256];
            while (const int n = child.readProcessOutput (buffer, (int) sizeof (buffer)))
                output += juce::String::fromUTF8 (buffer, n);
            return ! child.isRunning();
        }, 30000);

        if (! finished)
        {
            child.kill();
            return -2;
        }

        const auto exitCode = (int) child.getExitCode();
        if (exitCode != 0)
            std::cerr << command << ": " << output << std::endl;
        return exitCode;
    }

    static int xdo (const juce::String& arguments) { return run ("xdotool " + arguments); }

    /** Window pixel coordinates ("x y") of a point of the main view's 520 x 644 layout. */
    juce::String at (int x, int y) const
    {
        const auto scale = (float) editor->getHeight() / 644.0f;
        return "--window " + windowId() + " " + juce::String (juce::roundToInt ((float) x * scale)) + " "
               + juce::String (juce::roundToInt ((float) y * scale));
    }

    int click (int x, int y) { return xdo ("mousemove " + at (x, y) + " sleep 0.15 click 1 sleep 0.15"); }

    int drag (juce::Point<int> from, juce::Point<int> to)
    {
        juce::String steps;

        for (int i = 1; i <= 5; ++i)
        {
            const auto p = from + (to - from) * i / 5;
            steps << " mousemove " << at (p.x, p.y) << " sleep 0.05";
        }

        return xdo ("mousemove " + at (from.x, from.y) + " sleep 0.15 mousedown 1 sleep 0.1" + steps
                    + " sleep 0.1 mouseup 1 sleep 0.1");
    }

    /** Presses the resize corner, moves the pointer by two relative steps ("dx dy"), releases. */
    int dragCorner (const juce::String& firstStep, const juce::String& secondStep)
    {
        const auto corner = editor->getResizeCorner().getBounds().getCentre();
        const int result = xdo ("mousemove --window " + windowId() + " " + juce::String (corner.x) + " "
                                + juce::String (corner.y) + " sleep 0.15 mousedown 1 sleep 0.1 mousemove_relative --sync "
                                + firstStep + " sleep 0.1 mousemove_relative --sync " + secondStep
                                + " sleep 0.2 mouseup 1 sleep 0.2");
        return result;
    }

    /** What the X server shows in the window right now. */
    juce::Image capture()
    {
        const auto file = TestSupport::getDataFolder().getChildFile ("capture.png");
        file.deleteFile();
        EXPECT_EQ (run ("import -window " + windowId() + " " + file.getFullPathName()), 0);

        // QUMA_CAPTURE_DIR keeps every capture for a person to look at.
        const auto keep = juce::SystemStats::getEnvironmentVariable ("QUMA_CAPTURE_DIR", {});
        if (keep.isNotEmpty())
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            file.copyFileTo (juce::File (keep).getChildFile (juce::String (test->name())
                                                             + (editor->isOpenGLAttached() ? "-opengl" : "-software")
                                                             + ".png"));
        }

        return juce::ImageFileFormat::loadFrom (file);
    }

    static double shareOfLitPixels (const juce::Image& image)
    {
        int lit = 0;

        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                lit += image.getPixelAt (x, y).getBrightness() > 0.08f ? 1 : 0;

        return lit / (image.getWidth() * image.getHeight() / 4.0);
    }

    std::unique_ptr<HostStandIn> host;
    std::atomic<bool> running { true };
    std::thread audio;
    std::unique_ptr<TemplateEffectAudioProcessorEditor> editor;
};
}

TEST_F (EditorWindowTest, PaintsThroughTheRightPathAndShowsSomethingOnScreen)
{
    const bool expectOpenGL = juce::SystemStats::getEnvironmentVariable ("QUMA_EXPECT_OPENGL", "0") == "1";
    ASSERT_EQ (TemplateEffectAudioProcessorEditor::canUseOpenGL(), expectOpenGL);

    openWindow();
    EXPECT_EQ (editor->isOpenGLAttached(), expectOpenGL);

    if (expectOpenGL)
    {
        // The OpenGL renderer runs; the window is then painted over its cleared frame.
        EXPECT_TRUE (TestSupport::pumpUntil ([this] { return editor->getOpenGLFrameCount() > 0; }));
    }

    TestSupport::pumpMessages (500);
    const auto image = capture();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 483);
    EXPECT_EQ (image.getHeight(), 598);
    EXPECT_GT (shareOfLitPixels (image), 0.05) << "the window stays black";
}

TEST_F (EditorWindowTest, DraggingThePadThumbSetsAmountAndWetDry)
{
    openWindow();
    ASSERT_FLOAT_EQ (parameter ("minMaxId"), 50.0f);
    ASSERT_FLOAT_EQ (parameter ("dryWetId"), 50.0f);

    // The thumb sits in the middle of the 370 x 370 pad; drag it up and to the right.
    ASSERT_EQ (drag ({ 260, 334 }, { 360, 234 }), 0);

    EXPECT_EVENTUALLY (parameter ("minMaxId") > 70.0f && parameter ("dryWetId") > 70.0f);
    EXPECT_EVENTUALLY (view().axisLabels[1]->getText() == "max"); // the read-out ends with the release
}

TEST_F (EditorWindowTest, HoveringThePadTurnsTheAxisLabelsIntoReadOuts)
{
    openWindow();
    ASSERT_EQ (xdo ("mousemove " + at (255, 330) + " sleep 0.1 mousemove " + at (260, 334) + " sleep 0.2"), 0);

    EXPECT_EVENTUALLY (view().joystick.hovered);
    EXPECT_EVENTUALLY (view().axisLabels[1]->getText() == "amt\n50%");
    EXPECT_EVENTUALLY (view().axisLabels[2]->getText() == "dry 50%");
    EXPECT_EVENTUALLY (view().autogainValueLabel->getText() == "60%");

    // Over the output slider the output label shows the slider's value.
    ASSERT_EQ (xdo ("mousemove " + at (380, 616) + " sleep 0.2"), 0);
    EXPECT_EVENTUALLY (view().outputValueLabel->getText() == "0.0dB");
}

TEST_F (EditorWindowTest, TweakButtonOpensAndClosesThePanel)
{
    openWindow();
    ASSERT_EQ (click (260, 617), 0);

    EXPECT_EVENTUALLY ((bool) state().getProperty (panelKey));
    EXPECT_EVENTUALLY (view().advancedPanel.isShowing() && view().joystick.getHeight() == 295);

    // Once the button's frames have run to their end, the next click closes the panel.
    EXPECT_EVENTUALLY (! view().calibrateButton.animating && view().calibrateButton.currentFrame == 13);
    ASSERT_EQ (click (260, 617), 0);
    EXPECT_EVENTUALLY (! (bool) state().getProperty (panelKey));
    EXPECT_EVENTUALLY (! view().advancedPanel.isVisible() && view().joystick.getHeight() == 370);
}

TEST_F (EditorWindowTest, PresetStripOpensTheBrowserAndTheBackgroundClosesIt)
{
    openWindow();
    ASSERT_EQ (click (300, 64), 0);
    EXPECT_EVENTUALLY (view().presetWindow.isShowing());

    ASSERT_EQ (click (480, 300), 0);
    EXPECT_EVENTUALLY (! view().presetWindow.isVisible());

    ASSERT_EQ (click (300, 64), 0);
    EXPECT_EVENTUALLY (view().presetWindow.isShowing());
    ASSERT_EQ (click (300, 64), 0);
    EXPECT_EVENTUALLY (! view().presetWindow.isVisible());
}

TEST_F (EditorWindowTest, LogoBypassesAndTheOverlayComesBack)
{
    openWindow();
    ASSERT_EQ (click (300, 64), 0);
    EXPECT_EVENTUALLY (view().presetWindow.isVisible());

    ASSERT_EQ (click (82, 30), 0);
    EXPECT_EVENTUALLY (parameter ("bypass") == 1.0f);
    EXPECT_EVENTUALLY (view().bypassScreen.isShowing() && ! view().presetWindow.isVisible());

    ASSERT_EQ (click (260, 330), 0);
    EXPECT_EVENTUALLY (parameter ("bypass") == 0.0f);
    EXPECT_EVENTUALLY (! view().bypassScreen.isVisible());
}

TEST_F (EditorWindowTest, ResizeCornerScalesTheWindowWithinItsLimits)
{
    openWindow();
    ASSERT_EQ (editor->getHeight(), 598);

    // The corner is the window's bottom-right 5 %; drag it far out, then far in.
    ASSERT_EQ (dragCorner ("150 150", "300 300"), 0);
    EXPECT_EVENTUALLY (editor->getWidth() == 780 && editor->getHeight() == 966);
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.5);
    EXPECT_EQ (view().getTransform(), juce::AffineTransform::scale (1.5f));

    ASSERT_EQ (dragCorner ("-- -300 -300", "-- -400 -300"), 0);
    EXPECT_EVENTUALLY (editor->getWidth() == 390 && editor->getHeight() == 483);
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 0.75);

    TestSupport::pumpMessages (300); // one more frame at the new size
    const auto image = capture();
    EXPECT_EQ (image.getHeight(), 483);
    EXPECT_GT (shareOfLitPixels (image), 0.05);
}

TEST_F (EditorWindowTest, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    for (int i = 0; i < 50; ++i)
    {
        editor.reset (dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor().createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        TestSupport::pumpMessages (40);
        editor.reset();
    }

    EXPECT_EQ (processor().getActiveEditor(), nullptr);
}
