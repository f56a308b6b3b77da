// The pad, the logo and the bypass overlay in a real window, driven by real pointer and key
// events from outside the process (xdotool), as a person uses them. ctest runs them as the entry
// controls_tests.pad_in_real_window on a private virtual display (scripts/with-display.sh --private).
#include "BypassScreen.h"
#include "ControlTestSupport.h"
#include "GainReductionGraphComponent.h"
#include "GradientGraphComponent.h"
#include "JoystickControl.h"
#include "OpenBypass.h"

#include <cstdlib>

using namespace ControlTests;

namespace
{
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Runs one xdotool command, e.g. "mousemove --sync 10 20". */
void xdo (const juce::String& arguments)
{
    const auto command = "xdotool " + arguments;
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
}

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

    juce::Point<int> onScreen (juce::Component& c, juce::Point<float> local) const
    {
        return c.localPointToGlobal (local).roundToInt();
    }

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
        if (juce::SystemStats::getEnvironmentVariable ("QUMA_WINDOW_TESTS", {}).isEmpty() || ! haveDisplay())
            GTEST_SKIP() << "runs as the ctest entry controls_tests.pad_in_real_window, on a private display";

        processor = makeProcessor();
        stage = std::make_unique<EditorStage> (*processor);
        stage->addToDesktop (0);
        stage->setTopLeftPosition (60, 40);
        stage->setVisible (true);
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return stage->isShowing() && stage->pad.thumbCentre.x > 0.0f; }))
            << "the window was painted";
    }

    void TearDown() override
    {
        if (stage != nullptr)
            stage->removeFromDesktop();
        stage.reset();
        processor.reset();
        if (processor != nullptr)
            xdo ("keyup ctrl shift mousemove --sync 1 1");
    }

    void moveTo (juce::Component& c, juce::Point<float> local)
    {
        const auto p = stage->onScreen (c, local);
        xdo ("mousemove --sync " + juce::String (p.x) + " " + juce::String (p.y));
    }

    /** Waits for the window to have handled everything that the pointer did so far. */
    bool settle (std::function<bool()> done) { return TestSupport::pumpUntil (std::move (done)); }

    float amount() { return raw (*processor, "minMaxId"); }
    float wetDry() { return raw (*processor, "dryWetId"); }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<EditorStage> stage;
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

    xdo ("mousedown 1");
    moveTo (pad, { 250.0f, 100.0f });
    moveTo (pad, { 300.0f, 80.0f });
    xdo ("mouseup 1");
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
    xdo ("keydown ctrl mousedown 1");
    ASSERT_TRUE (settle ([&] { return amount() > 80.0f; }));
    const auto heldWetDry = wetDry();
    moveTo (pad, { 60.0f, 330.0f });
    xdo ("mouseup 1 keyup ctrl");
    ASSERT_TRUE (settle ([&] { return amount() < 20.0f; }));
    EXPECT_EQ (wetDry(), heldWetDry);

    // Shift (the Command key's role off the Mac): dragging moves only wet-dry.
    TestSupport::pumpUntil ([&] { return std::abs (pad.thumbCentre.x - 60.0f) < 2.0f; });
    const auto heldAmount = amount();
    moveTo (pad, pad.thumbCentre);
    xdo ("keydown shift mousedown 1");
    moveTo (pad, { 200.0f, 40.0f });
    xdo ("mouseup 1 keyup shift");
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
    xdo ("click --repeat 2 --delay 80 1");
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

    xdo ("click 1");
    ASSERT_TRUE (settle ([&] { return raw (*processor, "bypass") == 1.0f; }));

    moveTo (*stage, { 300.0f, 100.0f });
    ASSERT_TRUE (settle ([&] { return stage->leftHint->getText().isEmpty(); }));

    // The overlay covers everything; a click on it switches bypass off again.
    stage->overlay.setVisible (true);
    moveTo (stage->overlay, { 260.0f, 500.0f });
    xdo ("click 1");
    ASSERT_TRUE (settle ([&] { return raw (*processor, "bypass") == 0.0f; }));
}
