// The editor in a real X window, operated from outside the process as a person would: xdotool
// moves the pointer and presses the buttons, `import` captures what is on screen. Audio runs on a
// thread of its own the whole time, as in a host. Run under xvfb-run; QUMA_EXPECT_OPENGL says
// whether the window is to paint through OpenGL (1: GLX offered and QUMA_FORCE_OPENGL set) or in
// software (0: no GLX, or Mesa's software rasterizer left to its default), so that both painting
// paths are checked.
#include "DeadlockWatchdog.h"
#include "DesktopFileDialog.h"
#include "HostStandIn.h"
#include "OpenGLChoice.h"
#include "PluginEditor.h"
#include "RealWindow.h"
#include "StateHeldElsewhere.h"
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
    EXPECT_TRUE (real->waitFor ([&] { return (condition); })) << #condition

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
        if (const auto reason = RealWindow::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
        ASSERT_TRUE (RealWindow::prepareDisplay());

        TestSupport::clearDataFolder();
        host = std::make_unique<HostStandIn>();
        host->prepare (48000.0, 256);
        audio = std::thread ([this] { runAudio(); });
    }

    void TearDown() override
    {
        real.reset();
        editor.reset();
        running = false;
        if (audio.joinable())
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

    /** Opens the editor as a top-level window on the X display and waits until it is shown and
        its pad painted. */
    void openWindow()
    {
        editor.reset (dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor().createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setOpaque (true);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (20, 20);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        real = std::make_unique<RealWindow> (*editor);
        ASSERT_TRUE (real->waitUntilShown());

        // A person points at the pad's thumb once they see it. The pad learns where its thumb is
        // when it first paints, which in software can come after the window is shown; a pointer
        // that arrived earlier would miss the thumb.
        ASSERT_TRUE (real->waitFor ([this] { return view().joystick.thumbCentre != juce::Point<float>(); }));
    }

    /** Screen coordinates of a point of the main view's 520 x 644 layout. */
    juce::Point<int> at (int x, int y) const
    {
        const auto scale = (float) editor->getHeight() / 644.0f;
        return RealWindow::onScreen (*editor, juce::Point<float> ((float) x * scale, (float) y * scale).roundToInt());
    }

    bool click (int x, int y) { return real->moveTo (at (x, y)) && real->click(); }

    bool drag (juce::Point<int> from, juce::Point<int> to)
    {
        if (! (real->moveTo (at (from.x, from.y)) && real->press()))
            return false;

        for (int i = 1; i <= 5; ++i)
        {
            const auto p = from + (to - from) * i / 5;
            if (! real->moveTo (at (p.x, p.y)))
                return false;
        }

        return real->release();
    }

    /** Presses the resize corner, moves the pointer by two relative steps ("dx dy"), releases.
        Each step waits until the window has taken a new size. */
    bool dragCorner (const juce::String& firstStep, const juce::String& secondStep)
    {
        const auto corner = editor->getResizeCorner().getBounds().getCentre();

        if (! (real->moveTo (RealWindow::onScreen (*editor, corner)) && real->press()))
            return false;

        for (const auto& step : { firstStep, secondStep })
        {
            const auto before = editor->getBounds();
            if (! (real->xdotool ("mousemove_relative --sync " + step)
                   && real->waitFor ([&] { return editor->getBounds() != before; })))
                return false;
        }

        return real->release();
    }

    /** Keeps the screen as the X server shows it, for a person to look at (where QUMA_CAPTURE_DIR
        says), then closes the warning with its OK button. */
    void lookAtAndClose (juce::AlertWindow& warning, const juce::String& screenshot)
    {
        if (const auto keep = juce::SystemStats::getEnvironmentVariable ("QUMA_CAPTURE_DIR", {}); keep.isNotEmpty())
        {
            TestSupport::pumpMessages (500);
            RealWindow::run ("import -window root " + juce::File (keep).getChildFile (screenshot + ".png").getFullPathName());
        }

        auto* ok = findButton (warning, "OK");
        ASSERT_NE (ok, nullptr);
        ASSERT_TRUE (real->moveTo (RealWindow::centreOf (*ok)) && real->click());
        EXPECT_EVENTUALLY (findOnDesktop<juce::AlertWindow>() == nullptr);
    }

    /** What the X server shows in the window right now. */
    juce::Image capture() { return real->capture (editor->isOpenGLAttached() ? "-opengl" : "-software"); }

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
    std::unique_ptr<RealWindow> real;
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
        EXPECT_TRUE (real->waitFor ([this] { return editor->getOpenGLFrameCount() > 0; }));
    }

    TestSupport::pumpMessages (500);
    const auto image = capture();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 483);
    EXPECT_EQ (image.getHeight(), 598);
    EXPECT_GT (shareOfLitPixels (image), 0.05) << "the window stays black";
}

TEST_F (EditorWindowTest, ReadsTheRendererWhereTheServerOffersGLX)
{
    // These runs use Xvfb, where Mesa's software rasterizer draws whenever GLX is offered.
    const auto renderer = OpenGLChoice::readRenderer();
    EXPECT_EQ (renderer.isNotEmpty(), OpenGLChoice::serverHasGLX()) << renderer;
    EXPECT_TRUE (OpenGLChoice::isSoftwareRenderer (renderer)) << renderer;
}

TEST_F (EditorWindowTest, DraggingThePadThumbSetsAmountAndWetDry)
{
    openWindow();
    ASSERT_FLOAT_EQ (parameter ("minMaxId"), 50.0f);
    ASSERT_FLOAT_EQ (parameter ("dryWetId"), 50.0f);

    // The thumb sits in the middle of the 370 x 370 pad; drag it up and to the right.
    ASSERT_TRUE (drag ({ 260, 334 }, { 360, 234 }));

    EXPECT_EVENTUALLY (parameter ("minMaxId") > 70.0f && parameter ("dryWetId") > 70.0f);
    EXPECT_EVENTUALLY (view().axisLabels[1]->getText() == "max"); // the read-out ends with the release
}

TEST_F (EditorWindowTest, HoveringThePadTurnsTheAxisLabelsIntoReadOuts)
{
    openWindow();
    ASSERT_TRUE (real->moveTo (at (255, 330)));
    ASSERT_TRUE (real->moveTo (at (260, 334)));

    EXPECT_EVENTUALLY (view().joystick.hovered);
    EXPECT_EVENTUALLY (view().axisLabels[1]->getText() == "amt\n50%");
    EXPECT_EVENTUALLY (view().axisLabels[2]->getText() == "dry 50%");
    EXPECT_EVENTUALLY (view().autogainValueLabel->getText() == "60%");

    // Over the output slider the output label shows the slider's value.
    ASSERT_TRUE (real->moveTo (at (380, 616)));
    EXPECT_EVENTUALLY (view().outputValueLabel->getText() == "0.0dB");
}

TEST_F (EditorWindowTest, TweakButtonOpensAndClosesThePanel)
{
    openWindow();
    ASSERT_TRUE (click (260, 617));

    EXPECT_EVENTUALLY ((bool) state().getProperty (panelKey));
    EXPECT_EVENTUALLY (view().advancedPanel.isShowing() && view().joystick.getHeight() == 295);

    // Once the button's frames have run to their end, the next click closes the panel.
    EXPECT_EVENTUALLY (! view().calibrateButton.animating && view().calibrateButton.currentFrame == 13);
    ASSERT_TRUE (click (260, 617));
    EXPECT_EVENTUALLY (! (bool) state().getProperty (panelKey));
    EXPECT_EVENTUALLY (! view().advancedPanel.isVisible() && view().joystick.getHeight() == 370);
}

TEST_F (EditorWindowTest, PresetStripOpensTheBrowserAndTheBackgroundClosesIt)
{
    openWindow();
    ASSERT_TRUE (click (300, 64));
    EXPECT_EVENTUALLY (view().presetWindow.isShowing());

    ASSERT_TRUE (click (480, 300));
    EXPECT_EVENTUALLY (! view().presetWindow.isVisible());

    ASSERT_TRUE (click (300, 64));
    EXPECT_EVENTUALLY (view().presetWindow.isShowing());
    ASSERT_TRUE (click (300, 64));
    EXPECT_EVENTUALLY (! view().presetWindow.isVisible());
}

TEST_F (EditorWindowTest, LogoBypassesAndTheOverlayComesBack)
{
    openWindow();
    ASSERT_TRUE (click (300, 64));
    EXPECT_EVENTUALLY (view().presetWindow.isVisible());

    ASSERT_TRUE (click (82, 30));
    EXPECT_EVENTUALLY (parameter ("bypass") == 1.0f);
    EXPECT_EVENTUALLY (view().bypassScreen.isShowing() && ! view().presetWindow.isVisible());

    ASSERT_TRUE (click (260, 330));
    EXPECT_EVENTUALLY (parameter ("bypass") == 0.0f);
    EXPECT_EVENTUALLY (! view().bypassScreen.isVisible());
}

TEST_F (EditorWindowTest, ResizeCornerScalesTheWindowWithinItsLimits)
{
    openWindow();
    ASSERT_EQ (editor->getHeight(), 598);

    // The corner is the window's bottom-right 5 %; drag it far out, then far in.
    ASSERT_TRUE (dragCorner ("150 150", "300 300"));
    EXPECT_EVENTUALLY (editor->getWidth() == 780 && editor->getHeight() == 966);
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 1.5);
    EXPECT_EQ (view().getTransform(), juce::AffineTransform::scale (1.5f));

    ASSERT_TRUE (dragCorner ("-- -300 -300", "-- -400 -300"));
    EXPECT_EVENTUALLY (editor->getWidth() == 390 && editor->getHeight() == 483);
    EXPECT_EQ ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID), 0.75);

    TestSupport::pumpMessages (300); // one more frame at the new size
    const auto image = capture();
    EXPECT_EQ (image.getHeight(), 483);
    EXPECT_GT (shareOfLitPixels (image), 0.05);
}

// A host restoring a project holds the state on its own thread; dragging the corner meanwhile
// resizes the window without waiting for it, and the new scale is stored once the state is free.
TEST_F (EditorWindowTest, ResizeCornerWorksWhileAHostThreadHoldsTheState)
{
    openWindow();
    ASSERT_EQ (editor->getHeight(), 598);

    TestSupport::StateHeldElsewhere hostThread (processor().stateLock);

    {
        // Should the window wait for the lock, the host thread never lets go.
        const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (300), "The window waited for the state lock");
        ASSERT_TRUE (dragCorner ("150 150", "300 300"));
        EXPECT_EVENTUALLY (editor->getWidth() == 780 && editor->getHeight() == 966);
        EXPECT_EQ (view().getTransform(), juce::AffineTransform::scale (1.5f));
        hostThread.release();
    }

    EXPECT_EVENTUALLY ((double) state().getProperty (TemplateEffectAudioProcessorEditor::SCALE_ID) == 1.5);

    TestSupport::pumpMessages (300); // one more frame at the new size
    const auto image = capture();
    EXPECT_EQ (image.getHeight(), 966);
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

// A save from the preset bar that cannot happen (a folder stands where the preset would go) tells
// the user which file and why, in a warning over the editor that OK closes. The name is chosen in
// JUCE's own browser, whatever desktop dialogs the machine has installed.
TEST_F (EditorWindowTest, AFailedSaveFromThePresetBarShowsAWarning)
{
    DesktopFileDialog::setProgramFolders (juce::StringArray());
    openWindow();
    auto& presets = *processor().presetManager;
    ASSERT_TRUE (presets.presetFolder.getChildFile ("User/Busy.zubo").createDirectory());

    ASSERT_TRUE (click (428, 65));
    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (real->waitFor ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr && dialog->isShowing(); }));

    // The name is typed without the extension, as a person would.
    auto* nameBox = findInside<juce::TextEditor> (*dialog, [] (juce::TextEditor& t) { return t.getText().startsWith ("New Preset"); });
    ASSERT_NE (nameBox, nullptr);
    ASSERT_TRUE (real->moveTo (RealWindow::centreOf (*nameBox)) && real->click());
    ASSERT_TRUE (real->xdotool ("key --clearmodifiers ctrl+a") && real->xdotool ("type --delay 20 Busy"));
    EXPECT_EVENTUALLY (nameBox->getText() == "Busy");

    auto* saveButton = findButton (*dialog, "Save");
    ASSERT_NE (saveButton, nullptr);
    ASSERT_TRUE (real->moveTo (RealWindow::centreOf (*saveButton)) && real->click());

    juce::AlertWindow* warning = nullptr;
    ASSERT_TRUE (real->waitFor ([&] { return (warning = findOnDesktop<juce::AlertWindow>()) != nullptr && warning->isShowing(); }));
    EXPECT_EQ (warning->getName(), "Preset not saved");
    lookAtAndClose (*warning, "AFailedSaveWarning");
    EXPECT_TRUE (presets.presetFolder.getChildFile ("User/Busy.zubo").isDirectory());
}

// A preset chosen in the browser that does not load (a file named like a preset that holds no
// state of this plug-in) tells the user which file and why, in a warning over the editor that OK
// closes; the preset bar goes on showing the preset it showed.
TEST_F (EditorWindowTest, AFailedLoadFromTheBrowserShowsAWarning)
{
    auto& presets = *processor().presetManager;
    ASSERT_TRUE (presets.presetFolder.getChildFile ("User/Notes.zubo").replaceWithText ("Notes for the mix, not a preset.\n"));
    presets.rescanAndUpdate();
    openWindow();
    const auto shownBefore = view().presetCombo.currentPreset.name;

    auto& browser = view().presetWindow;
    ASSERT_TRUE (real->moveTo (RealWindow::centreOf (view().presetCombo)) && real->click());
    EXPECT_EVENTUALLY (browser.isShowing());

    const auto userRow = browser.categoryList.getRowPosition (browser.categoryModel.categories.indexOf ("User"), true);
    ASSERT_TRUE (real->moveTo (browser.categoryList, userRow.getCentre()) && real->click());
    EXPECT_EVENTUALLY (browser.presetModel.presets.size() == 1 && browser.presetList.getComponentForRowNumber (0) != nullptr);
    ASSERT_TRUE (real->moveTo (RealWindow::centreOf (*browser.presetList.getComponentForRowNumber (0))) && real->click());

    juce::AlertWindow* warning = nullptr;
    const auto warned = real->waitFor ([&] { return (warning = findOnDesktop<juce::AlertWindow>()) != nullptr && warning->isShowing(); });
    EXPECT_EQ (view().presetCombo.currentPreset.name.toString(), shownBefore.toString());
    ASSERT_TRUE (warned);
    EXPECT_EQ (warning->getName(), "Preset not loaded");
    lookAtAndClose (*warning, "AFailedLoadWarning");
}
