// The tweak panel's knob driven as a user and a host would: frames, drags, double-clicks, the
// shared value label and the hint label.
#include "LottieSmoothSlider.h"
#include "PluginProcessor.h"
#include "SyntheticMouse.h"
#include "TestSupport.h"
#include "TooltipTexts.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Drives LottieSmoothSlider knobs bound to a fresh processor's parameters, checking that the
// knob's animation frame, value and labels follow both the parameter and synthetic mouse events.
// Each test starts from a cleared data folder and a new processor, and initialises the
// RLottieManager that every knob is given a pointer to. makeKnob passes the fixture's label
// holders themselves, so labels that createLabels makes after the knobs are still the ones the
// knobs write to. The knob animation and the optional background animation come from embedded
// JSON.
class LottieSmoothSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        // Initialised before any knob is made, since every knob is handed this manager.
        manager.init();
    }

    std::unique_ptr<LottieSmoothSlider> makeKnob (const juce::String& parameterID, const juce::String& name,
                                                  bool withBackground = true)
    {
        auto knob = std::make_unique<LottieSmoothSlider> (
            *processor->parameterManager.apvts, parameterID, name, valueLabel, hintLabel,
            juce::String::fromUTF8 (BinaryData::Punch_New2_json, BinaryData::Punch_New2_jsonSize),
            "tweak panel", getTooltipText ("punch"), &manager, &processor->parameterManager,
            withBackground ? juce::String::fromUTF8 (BinaryData::Punch_New2_BG_json, BinaryData::Punch_New2_BG_jsonSize)
                           : juce::String());
        // 46 by 40, so (23, 20) is the centre the drag tests start from.
        knob->setBounds (0, 0, 46, 40);
        return knob;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->parameterManager.apvts->getParameter (id);
    }

    // Denormalised value; for transientBoostId that is 0 to 100.
    float raw (const juce::String& id)
    {
        return processor->parameterManager.apvts->getRawParameterValue (id)->load();
    }

    void createLabels()
    {
        valueLabel = std::make_unique<juce::Label>();
        hintLabel = std::make_unique<juce::Label>();
        // The resting text a knob puts back when the pointer leaves.
        valueLabel->setText ("tweak panel", juce::dontSendNotification);
    }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    RLottieManager manager;
    std::unique_ptr<juce::Label> valueLabel, hintLabel;
};
} // namespace

TEST_F (LottieSmoothSliderTest, FrameFollowsTheNormalisedValueInEitherDirection)
{
    auto knob = makeKnob ("transientBoostId", "punch:");
    // 128 frames, so frames run from 0 to 127.
    ASSERT_EQ (knob->knobLayer.animation->totalFrames, 128);

    struct Case { float normalised; bool reversed; int frame; };
    // Halfway lands on frame 63 in both directions, so the reversed frame is not simply 127 minus
    // the forward one.
    const Case cases[] { { 0.0f, false, 0 },   { 0.5f, false, 63 }, { 1.0f, false, 127 },
                         { 0.0f, true, 127 },  { 0.5f, true, 63 },  { 1.0f, true, 0 } };

    for (const auto& c : cases)
    {
        knob->knobLayer.reversed = c.reversed;
        parameter ("transientBoostId").setValueNotifyingHost (c.normalised);
        knob->updateKnobFrame();   // what an owner does after flipping the direction
        EXPECT_EQ (knob->knobLayer.currentFrame, c.frame) << c.normalised << (c.reversed ? " reversed" : "");
    }
}

TEST_F (LottieSmoothSliderTest, ShowsTheCurrentValueRightAfterConstruction)
{
    parameter ("attackId").setValueNotifyingHost (1.0f);
    auto knob = makeKnob ("attackId", "attack:");

    // Value 1.0 set before construction already shows as frame 127, with no change notification
    // after the knob exists.
    EXPECT_EQ (knob->knobLayer.currentFrame, 127);
    EXPECT_EQ (knob->backgroundLayer.currentFrame, 0);
    EXPECT_EQ (knob->getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString(), "attackId");
}

// Drags are relative to their start and 200 px spans the range: 100 px up from 0 gives 50 (frame
// 63), 100 px down gives 0 again, and 200 px up gives 100. A double-click restores 0.
TEST_F (LottieSmoothSliderTest, DragOf200PixelsCoversTheWholeRangeAndDoubleClickRestoresTheDefault)
{
    auto knob = makeKnob ("transientBoostId", "punch:");
    SyntheticMouse mouse (*knob);
    const juce::Point<float> centre (23.0f, 20.0f);

    mouse.drag (centre, { 0.0f, -100.0f });
    EXPECT_FLOAT_EQ (raw ("transientBoostId"), 50.0f);
    EXPECT_EQ (knob->knobLayer.currentFrame, 63);

    mouse.drag (centre, { 0.0f, 100.0f });
    EXPECT_FLOAT_EQ (raw ("transientBoostId"), 0.0f);

    mouse.drag (centre, { 0.0f, -200.0f });
    EXPECT_FLOAT_EQ (raw ("transientBoostId"), 100.0f);
    EXPECT_EQ (knob->knobLayer.currentFrame, 127);

    mouse.drag (centre, { 150.0f, 0.0f });   // sideways does nothing with the vertical style
    EXPECT_FLOAT_EQ (raw ("transientBoostId"), 100.0f);

    mouse.doubleClick (centre);
    EXPECT_FLOAT_EQ (raw ("transientBoostId"), 0.0f);
    EXPECT_EQ (knob->knobLayer.currentFrame, 0);
}

TEST_F (LottieSmoothSliderTest, HoverWritesNameValueAndHintIntoLabelsCreatedAfterTheKnob)
{
    auto knob = makeKnob ("transientBoostId", "punch:");
    auto bare = makeKnob ("transientBoostId", "punch:", false);
    createLabels();   // the owner makes its labels after the knobs

    // The knob with a background has one more child than the bare knob, which has only its knob
    // layer.
    EXPECT_EQ (knob->getNumChildComponents(), 2);
    EXPECT_EQ (bare->getNumChildComponents(), 1);

    for (auto* k : { knob.get(), bare.get() })
    {
        SyntheticMouse mouse (*k);
        parameter ("transientBoostId").setValueNotifyingHost (0.25f);

        mouse.enter();
        // Name, one space, then the value as a whole percent: 0.25 of 0..100 reads 25%.
        EXPECT_EQ (valueLabel->getText(), "punch: 25%");
        EXPECT_EQ (hintLabel->getText(), getTooltipText ("punch"));

        mouse.exit();
        EXPECT_EQ (valueLabel->getText(), "tweak panel");
        EXPECT_EQ (hintLabel->getText(), "");
    }

    SyntheticMouse mouse (*knob);
    mouse.enter();
    EXPECT_FLOAT_EQ (knob->backgroundLayer.getAlpha(), 1.0f);
    mouse.exit();
    // Hovering raises the background to full opacity; leaving drops it to about half.
    EXPECT_NEAR (knob->backgroundLayer.getAlpha(), 0.5f, 0.01f);   // kept as a byte

    // Automation while the mouse is elsewhere moves the frame but leaves the read-out alone.
    parameter ("transientBoostId").setValueNotifyingHost (1.0f);
    EXPECT_EQ (knob->knobLayer.currentFrame, 127);
    EXPECT_EQ (valueLabel->getText(), "tweak panel");
}

// The value is set on a host thread. The frame only follows after messages are pumped, and
// getValue at the top of the range reads 1000.
TEST_F (LottieSmoothSliderTest, AutomationFromAnotherThreadMovesTheFrameOnTheMessageThread)
{
    auto knob = makeKnob ("releaseId", "release:");
    auto& release = parameter ("releaseId");

    std::thread host ([&release] { release.setValueNotifyingHost (1.0f); });
    host.join();

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return knob->knobLayer.currentFrame == 127; }));
    EXPECT_DOUBLE_EQ (knob->getValue(), 1000.0);
}
