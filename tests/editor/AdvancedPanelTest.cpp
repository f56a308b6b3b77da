// The tweak panel with a real processor: layout, stacking, knob directions and drag styles, the
// shared header read-out and the hint label.
#include "AdvancedPanel.h"
#include "SyntheticMouse.h"
#include "TestSupport.h"
#include "TooltipTexts.h"

#include <gtest/gtest.h>

namespace
{
class AdvancedPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        // The panel is built while the hint holder is still empty, so it must read the holder when
        // hovered, not when it is constructed.
        panel = std::make_unique<AdvancedPanel> (*processor, hintLabel);
        hintLabel = std::make_unique<juce::Label>();   // the main view makes it after the panel
        // The width of 470 is the width the header must take.
        panel->setBounds (25, 494, 470, 75);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // An unknown id dereferences a null pointer, so every id used here must exist in the
        // processor.
        return *processor->parameterManager.apvts->getParameter (id);
    }

    float raw (const juce::String& id)
    {
        // This is the value in the parameter's own units, not the normalised 0 to 1 value.
        return processor->parameterManager.apvts->getRawParameterValue (id)->load();
    }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<juce::Label> hintLabel;
    std::unique_ptr<AdvancedPanel> panel;
};

struct KnobCase
{
    // A pointer to member lets one table drive the checks for all nine knobs.
    LottieSmoothSlider AdvancedPanel::* knob;
    const char* parameterID;
    juce::Rectangle<int> bounds;
    // reversed means the knob's frames run from 127 down to 0 as the value rises.
    bool reversed;
    // bothDirections means a sideways drag changes the value as well as an upward one.
    bool bothDirections;
};

const KnobCase knobs[] {
    { &AdvancedPanel::attackKnob,     "attackId",         { 11, 31, 40, 33 },  false, true },
    { &AdvancedPanel::releaseKnob,    "releaseId",        { 43, 34, 40, 33 },  false, true },
    { &AdvancedPanel::ratioKnob,      "ratioId",          { 91, 26, 40, 40 },  false, false },
    { &AdvancedPanel::punchKnob,      "transientBoostId", { 142, 29, 46, 40 }, false, false },
    { &AdvancedPanel::harmonicsKnob,  "harmonicId",       { 192, 29, 60, 40 }, false, false },
    { &AdvancedPanel::shapeKnob,      "curveId",          { 261, 29, 60, 40 }, false, false },
    { &AdvancedPanel::tiltKnob,       "tiltId",           { 334, 28, 53, 40 }, true,  false },
    { &AdvancedPanel::loPreserveKnob, "loPreserveId",     { 403, 35, 28, 28 }, false, true },
    { &AdvancedPanel::hiPreserveKnob, "hiPreserveId",     { 430, 35, 28, 28 }, true,  true },
};
} // namespace

TEST_F (AdvancedPanelTest, LaysOutAndStacksTheHeaderAndNineKnobs)
{
    EXPECT_EQ (panel->headerLabel->getBounds(), juce::Rectangle<int> (0, 0, 470, 20));
    EXPECT_EQ (panel->headerLabel->getText(), "tweak panel");

    for (const auto& k : knobs)
    {
        auto& knob = (*panel).*(k.knob);
        EXPECT_EQ (knob.getBounds(), k.bounds) << k.parameterID;
        EXPECT_EQ (knob.getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString(), k.parameterID);
    }

    // Child order is stacking order, with index 0 at the back. Release comes before attack, so
    // attack (x 11 to 51) is drawn over release (x 43 to 83) where they overlap, and the header is
    // on top of everything.
    const juce::Component* expectedOrder[] { &panel->releaseKnob, &panel->attackKnob, &panel->ratioKnob,
                                             &panel->harmonicsKnob, &panel->shapeKnob, &panel->punchKnob,
                                             &panel->tiltKnob, &panel->loPreserveKnob, &panel->hiPreserveKnob,
                                             panel->headerLabel.get() };
    ASSERT_EQ (panel->getNumChildComponents(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (panel->getChildComponent (i), expectedOrder[i]) << i;
}

TEST_F (AdvancedPanelTest, TiltAndHiPreserveRunBackwardsFromTheStart)
{
    // The defaults (tilt 0 = half way, hi preserve at its top) already show reversed frames.
    EXPECT_EQ (panel->tiltKnob.knobLayer.currentFrame, 63);
    // Hi preserve starts at the top of its range and is reversed, so it starts at frame 0.
    EXPECT_EQ (panel->hiPreserveKnob.knobLayer.currentFrame, 0);

    for (const auto& k : knobs)
    {
        auto& knob = (*panel).*(k.knob);
        EXPECT_EQ (knob.knobLayer.reversed, k.reversed) << k.parameterID;

        for (const float normalised : { 0.0f, 1.0f })
        {
            parameter (k.parameterID).setValueNotifyingHost (normalised);
            // Unreversed knobs show frame 0 at normalised 0 and 127 at 1. Reversed knobs swap
            // these, so tilt at 0 shows 127.
            const bool atFirstFrame = (normalised == 0.0f) != k.reversed;
            EXPECT_EQ (knob.knobLayer.currentFrame, atFirstFrame ? 0 : 127) << k.parameterID << " at " << normalised;
        }
    }
}

TEST_F (AdvancedPanelTest, KnobsAnswerTheirDragDirections)
{
    for (const auto& k : knobs)
    {
        auto& knob = (*panel).*(k.knob);
        parameter (k.parameterID).setValueNotifyingHost (0.0f);
        const auto before = raw (k.parameterID);

        // A drag of 100 px to the right changes the value only on knobs that answer sideways
        // drags.
        SyntheticMouse (knob).drag ({ 10.0f, 10.0f }, { 100.0f, 0.0f });
        EXPECT_EQ (raw (k.parameterID) != before, k.bothDirections) << k.parameterID << " sideways";

        // The value is reset to its lowest first, so the upward drag starts from the same place
        // and must move it.
        parameter (k.parameterID).setValueNotifyingHost (0.0f);
        SyntheticMouse (knob).drag ({ 10.0f, 10.0f }, { 0.0f, -100.0f });
        EXPECT_NE (raw (k.parameterID), before) << k.parameterID << " upwards";
    }
}

TEST_F (AdvancedPanelTest, HeaderReadsOutTheHoveredKnobAndLeavingRestoresIt)
{
    // Normalised 0.75 on tilt must read "+50%" in the header.
    parameter ("tiltId").setValueNotifyingHost (0.75f);
    SyntheticMouse tilt (panel->tiltKnob);

    tilt.enter();
    EXPECT_EQ (panel->headerLabel->getText(), "tilt: +50%");
    EXPECT_EQ (hintLabel->getText(), getTooltipText ("tilt"));

    tilt.exit();
    EXPECT_EQ (panel->headerLabel->getText(), "tweak panel");
    EXPECT_EQ (hintLabel->getText(), "");

    SyntheticMouse hi (panel->hiPreserveKnob);
    hi.enter();
    // Hi preserve's default value reads "20.0kHz".
    EXPECT_EQ (panel->headerLabel->getText(), "hi preserve: 20.0kHz");

    // Leaving the panel itself clears the hint, whatever wrote it.
    SyntheticMouse (*panel).exit();
    EXPECT_EQ (hintLabel->getText(), "");
}

TEST_F (AdvancedPanelTest, PaintsTheDarkStripWithTwoHairlines)
{
    // The image starts fully transparent, so every pixel checked was painted by the panel.
    juce::Image image (juce::Image::ARGB, 470, 75, true);
    {
        juce::Graphics g (image);
        panel->paint (g);
    }

    // A point below the header shows the strip's opaque dark fill.
    EXPECT_EQ (image.getPixelAt (5, 40), juce::Colour (0xFF171717));
    for (const int y : { 0, 20 })
    {
        const auto line = image.getPixelAt (235, y);
        EXPECT_GT (line.getBrightness(), juce::Colour (0xFF171717).getBrightness()) << y;
        EXPECT_LT (line.getBrightness(), juce::Colour (0xFFC8C8C8).getBrightness()) << y;
    }
}
