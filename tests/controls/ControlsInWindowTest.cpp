// The pad, the logo and the bypass overlay in a real window, driven by real pointer and key
// events from outside the process (xdotool), as a person uses them. ctest runs them as the entry
// controls_tests.pad_in_real_window on a private virtual display (scripts/with-display.sh --private).
#include "BypassScreen.h"
#include "ControlTestSupport.h"
#include "GainReductionGraphComponent.h"
#include "GradientGraphComponent.h"
#include "JoystickControl.h"
#include "OpenBypass.h"
#include "RealWindow.h"

using namespace ControlTests;

namespace
{
struct Meters : GainMeteringComponentContinuous::DataSource, GradientMeteringComponentContinuous::DataSource
{
    float getGainReductionValue() override  { return 0.4f; }
    float getDryWetValue() override         { return 1.0f; }
    float getGradientValue() override       { return 0.5f; }
    float getMinMaxValue() override         { return 0.0f; }
    float getDryWetValueGradient() override { return 0.0f; }
};

/** The editor's top-left corner and pad area as the editor lays them out, on a window. */
struct EditorStage : juce::Component
{
    explicit EditorStage (TemplateEffectAudioProcessor& p)
        : pad (p.parameterManager, "minMaxId", "dryWetId", centreHint),
          logo (p.parameterManager, leftHint),
          overlay (p.parameterManager),
          glow (&meters),
          rings (&meters)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &background, &glow, &rings, &pad })
        {
            addAndMakeVisible (c);
            c->setBounds (75, 149, 370, 370);
        }
        addAndMakeVisible (logo);
        logo.setBounds (40, 3, 84, 54);
        addChildComponent (overlay);
        overlay.setBounds (0, 0, 520, 644);

        centreHint = std::make_unique<juce::Label>();
        leftHint = std::make_unique<juce::Label>();
        setSize (520, 644);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void mouseDown (const juce::MouseEvent&) override { ++pressesSeen; }

    std::unique_ptr<juce::Label> centreHint, leftHint;
    Meters meters;
    JoystickControl::JoystickBackground background;
    JoystickControl pad;
    OpenBypass logo;
    BypassScreen overlay;
    GradientGraphComponent glow;
    GainReductionGraphComponent rings;
    int pressesSeen = 0;
};

class InWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = RealWindow::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
        ASSERT_TRUE (RealWindow::prepareDisplay());

        processor = makeProcessor();
        stage = std::make_unique<EditorStage> (*processor);
        stage->addToDesktop (0);
        stage->setTopLeftPosition (60, 40);
        stage->setVisible (true);
        real = std::make_unique<RealWindow> (*stage);
        ASSERT_TRUE (real->waitUntilShown());
        ASSERT_TRUE (settle ([&] { return stage->pad.thumbCentre.x > 0.0f; })) << "the window was painted";
    }

    void TearDown() override
    {
        if (real != nullptr)
        {
            EXPECT_TRUE (real->xdotool ("keyup ctrl shift"));
        }
        real.reset();
        if (stage != nullptr)
            stage->removeFromDesktop();
        stage.reset();
        processor.reset();
    }

    void moveTo (juce::Component& c, juce::Point<float> local) { ASSERT_TRUE (real->moveTo (c, local)); }
    void press() { ASSERT_TRUE (real->press()); }
    void release() { ASSERT_TRUE (real->release()); }
    void click() { ASSERT_TRUE (real->click()); }
    void keyDown (const char* key) { ASSERT_TRUE (real->xdotool (juce::String ("keydown ") + key)); }
    void keyUp (const char* key) { ASSERT_TRUE (real->xdotool (juce::String ("keyup ") + key)); }

    /** Waits for the window to have handled everything that the pointer did so far. */
    bool settle (const std::function<bool()>& done) { return real->waitFor (done); }

    float amount() { return raw (*processor, "minMaxId"); }
    float wetDry() { return raw (*processor, "dryWetId"); }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<EditorStage> stage;
    std::unique_ptr<RealWindow> real;
};
}

TEST_F (InWindow, DraggingTheThumbSetsBothValuesInOneGesture)
{
    auto& pad = stage->pad;
    auto* x = processor->parameterManager.apvts->getParameter ("minMaxId");
    auto* y = processor->parameterManager.apvts->getParameter ("dryWetId");
    GestureCounter gestures ({ x, y });

    moveTo (pad, pad.thumbCentre);
    ASSERT_TRUE (settle ([&] { return pad.hovered; }));
    EXPECT_EQ (stage->centreHint->getText(), "sets the compression amount and dry-wet balance");

    press();
    moveTo (pad, { 250.0f, 100.0f });
    moveTo (pad, { 300.0f, 80.0f });
    release();
    ASSERT_TRUE (settle ([&] { return gestures.ends.size() == 2; }));

    EXPECT_NEAR (amount(), (300.0f - 9.5f) / 351.0f * 100.0f, 0.06f);
    EXPECT_NEAR (wetDry(), (1.0f - (80.0f - 9.5f) / 351.0f) * 100.0f, 0.06f);
    EXPECT_EQ (gestures.begins.size(), 2u);
    EXPECT_GE (stage->pressesSeen, 1) << "the editor behind sees the press";

    // The thumb is painted where the values are, so the next grab finds it there.
    ASSERT_TRUE (settle ([&] { return std::abs (pad.thumbCentre.x - 300.0f) < 2.0f; }));
}

TEST_F (InWindow, ModifierKeysOnThisKeyboard)
{
    auto& pad = stage->pad;

    // Control: a press anywhere grabs; dragging on with Control held moves only the amount.
    moveTo (pad, { 320.0f, 60.0f });
    keyDown ("ctrl");
    press();
    ASSERT_TRUE (settle ([&] { return amount() > 80.0f; }));
    const auto heldWetDry = wetDry();
    moveTo (pad, { 60.0f, 330.0f });
    release();
    keyUp ("ctrl");
    ASSERT_TRUE (settle ([&] { return amount() < 20.0f; }));
    EXPECT_EQ (wetDry(), heldWetDry);

    // Shift (the Command key's role off the Mac): dragging moves only wet-dry.
    ASSERT_TRUE (settle ([&] { return std::abs (pad.thumbCentre.x - 60.0f) < 2.0f; }));
    moveTo (pad, pad.thumbCentre);
    keyDown ("shift");
    press();
    // The press puts the thumb on the pixel under the pointer; from there only wet-dry follows.
    const auto heldAmount = amount();
    moveTo (pad, { 200.0f, 40.0f });
    release();
    keyUp ("shift");
    ASSERT_TRUE (settle ([&] { return wetDry() > 80.0f; }));
    EXPECT_EQ (amount(), heldAmount);
}

TEST_F (InWindow, DoubleClickOnTheThumbResetsBothValues)
{
    processor->parameterManager.setRawValue ("minMaxId", 20.0f);
    processor->parameterManager.setRawValue ("dryWetId", 80.0f);
    auto& pad = stage->pad;
    ASSERT_TRUE (settle ([&] { return pad.thumbCentre.x < 100.0f; }));

    moveTo (pad, pad.thumbCentre);
    ASSERT_TRUE (real->doubleClick());
    ASSERT_TRUE (settle ([&] { return amount() == 50.0f && wetDry() == 50.0f; }));
}

TEST_F (InWindow, LogoHoverShowsItsRowAndHintAndAClickBypasses)
{
    auto& logo = stage->logo;
    const auto atRest = logo.createComponentSnapshot (logo.getLocalBounds());

    moveTo (logo, { 42.0f, 27.0f });
    ASSERT_TRUE (settle ([&] { return logo.isMouseOver (false); }));
    EXPECT_EQ (stage->leftHint->getText(), "bypass plugin");

    const auto hovered = logo.createComponentSnapshot (logo.getLocalBounds());
    int differing = 0;
    for (int yy = 0; yy < 54; ++yy)
        for (int xx = 0; xx < 84; ++xx)
            differing += atRest.getPixelAt (xx, yy) != hovered.getPixelAt (xx, yy) ? 1 : 0;
    EXPECT_GT (differing, 10) << "another row of the logo is shown";

    click();
    ASSERT_TRUE (settle ([&] { return raw (*processor, "bypass") == 1.0f; }));

    moveTo (*stage, { 300.0f, 100.0f });
    ASSERT_TRUE (settle ([&] { return stage->leftHint->getText().isEmpty(); }));

    // The overlay covers everything; a click on it switches bypass off again.
    stage->overlay.setVisible (true);
    moveTo (stage->overlay, { 260.0f, 500.0f });
    click();
    ASSERT_TRUE (settle ([&] { return raw (*processor, "bypass") == 0.0f; }));
}
