/*
 * Builds and lays out the tweak panel's nine knobs and its header line. Each knob is built through
 * QUMA_PANEL_KNOB with the processor's parameter state, a parameter ID, a label prefix, the header
 * and hint label holders, two embedded animation texts, a tooltip and the panel's renderer table.
 * The knobs are members declared after lottieManager, so the table exists when punchKnob, the
 * first knob built, initialises it through initialised(). headerLabel is still empty while the
 * knobs are built and is only made in the constructor body.
 */
#include "AdvancedPanel.h"
#include "TooltipTexts.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

namespace
{
const juce::String defaultHeaderText { "tweak panel" };

// The size is passed explicitly, so the embedded data does not need a terminating null.
juce::String json (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

/** The renderer table has to be filled before the first knob loads its animations. */
RLottieManager* initialised (RLottieManager& manager)
{
    manager.init();
    return &manager;
}

// Makes a new typeface from the embedded font bytes on each call; the constructor calls it once.
juce::Font embeddedFont()
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                                (size_t) BinaryData::GalanoGrotesqueRegular_otfSize));
}
}

// Expands to a parenthesised argument list, so it follows a member name directly in the
// initialiser list; knobData##Size pastes the matching size symbol that BinaryData provides for
// each resource.
#define QUMA_PANEL_KNOB(paramID, prefix, knobData, backgroundData, hintKey, manager)               \
    (*processor.parameterManager.apvts, paramID, prefix, headerLabel, hintLabel,                   \
     json (BinaryData::knobData, BinaryData::knobData##Size), defaultHeaderText,                  \
     getTooltipText (hintKey), manager, &processor.parameterManager,                               \
     json (BinaryData::backgroundData, BinaryData::backgroundData##Size))

AdvancedPanel::AdvancedPanel (TemplateEffectAudioProcessor& processor, std::unique_ptr<juce::Label>& hintLabelHolder)
    : audioProcessor (processor),
      hintLabel (hintLabelHolder),
      punchKnob      QUMA_PANEL_KNOB ("transientBoostId", "punch:",       Punch_New2_json, Punch_New2_BG_json, "punch",       initialised (lottieManager)),
      attackKnob     QUMA_PANEL_KNOB ("attackId",         "attack:",      Attack_json,     Attack_BG_json,     "attack",      &lottieManager),
      releaseKnob    QUMA_PANEL_KNOB ("releaseId",        "release:",     Release_json,    Release_BG_json,    "release",     &lottieManager),
      ratioKnob      QUMA_PANEL_KNOB ("ratioId",          "ratio:",       Ratio_json,      Ratio_BG_json,      "ratio",       &lottieManager),
      harmonicsKnob  QUMA_PANEL_KNOB ("harmonicId",       "harmonics:",   Harmonics_json,  Harmonics_BG_json,  "harmonics",   &lottieManager),
      shapeKnob      QUMA_PANEL_KNOB ("curveId",          "shape:",       Shape_json,      Shape_BG_json,      "shape",       &lottieManager),
      tiltKnob       QUMA_PANEL_KNOB ("tiltId",           "tilt:",        Tilt_json,       Tilt_BG_json,       "tilt",        &lottieManager),
      loPreserveKnob QUMA_PANEL_KNOB ("loPreserveId",     "lo preserve:", Preserve_L_json, Preserve_L_BG_json, "lo preserve", &lottieManager),
      hiPreserveKnob QUMA_PANEL_KNOB ("hiPreserveId",     "hi preserve:", Preserve_R_json, Preserve_R_BG_json, "hi preserve", &lottieManager)
{
    releaseKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    addAndMakeVisible (releaseKnob);
    attackKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    addAndMakeVisible (attackKnob);
    addAndMakeVisible (ratioKnob);
    addAndMakeVisible (harmonicsKnob);
    addAndMakeVisible (shapeKnob);
    addAndMakeVisible (punchKnob);
    addAndMakeVisible (tiltKnob);
    // The tilt knob is reversed only after it has been added, so the repaints and the value
    // callback reach a child of the panel.
    reverseKnob (tiltKnob);
    addAndMakeVisible (loPreserveKnob);
    addAndMakeVisible (hiPreserveKnob);

    loPreserveKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    hiPreserveKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    reverseKnob (hiPreserveKnob);

    headerFont = embeddedFont();
    headerLabel = std::make_unique<juce::Label>();
    headerLabel->setText (defaultHeaderText, juce::dontSendNotification);
    headerLabel->setColour (juce::Label::textColourId, ZuboAudioColours::textDarkMode);
    headerLabel->setFont (headerFont.withHeight (14.0f));
    headerLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*headerLabel);
}

#undef QUMA_PANEL_KNOB

AdvancedPanel::~AdvancedPanel() = default;

void AdvancedPanel::reverseKnob (LottieSmoothSlider& knob)
{
    // Repainting both layers and calling onValueChange makes the knob show its current value's
    // frame at once in the new direction, not only after the next value change.
    knob.knobLayer.reversed = true;
    knob.knobLayer.repaint();
    knob.backgroundLayer.repaint();

    if (knob.onValueChange != nullptr)
        knob.onValueChange();
}

void AdvancedPanel::mouseExit (const juce::MouseEvent&)
{
    // The main view may create the hint label after this panel, so the holder can still be empty
    // here.
    if (hintLabel != nullptr)
        hintLabel->setText ({}, juce::dontSendNotification);
}

void AdvancedPanel::mouseUp (const juce::MouseEvent&)
{
}

void AdvancedPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF171717));
    g.setColour (juce::Colour (0xFFC8C8C8));
    // A 0.25 px line on the top edge and another at headerHeight, under the header.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 0.25f));
    g.fillRect (juce::Rectangle<float> (0.0f, (float) headerHeight, (float) getWidth(), 0.25f));
}

void AdvancedPanel::resized()
{
    const int w = getWidth();
    // Clamped so that a panel lower than the header still gives the header the whole height and
    // the knob row an r of 0, not a negative height.
    const int t = juce::jmin (getHeight(), headerHeight);
    const int r = getHeight() - t;

    headerLabel->setBounds (0, 0, w, t);
    // Knobs are centred vertically in the r pixels below the header, each with its own small
    // offset: with a height of 70, t is 20 and r is 50, so attack sits at y 20 + 17 / 2 = 28.
    attackKnob.setBounds (11, t + (r - 33) / 2, 40, 33);
    releaseKnob.setBounds (43, t + (r - 33) / 2 + 3, 40, 33);
    ratioKnob.setBounds (91, t + (r - 40) / 2 - 1, 40, 40);
    // Punch and harmonics follow the panel width, the others keep fixed x positions: at a width of
    // 470, punch sits at (470 - 46) / 2 - 70 = 142 and harmonics at (470 - 60) / 2 - 13 = 192.
    punchKnob.setBounds ((w - 46) / 2 - 70, t + (r - 40) / 2 + 2, 46, 40);
    harmonicsKnob.setBounds ((w - 60) / 2 - 13, t + (r - 40) / 2 + 2, 60, 40);
    shapeKnob.setBounds (261, t + (r - 40) / 2 + 2, 60, 40);
    tiltKnob.setBounds (334, t + (r - 40) / 2 + 1, 53, 40);
    loPreserveKnob.setBounds (403, t + (r - 28) / 2 + 2, 28, 28);
    hiPreserveKnob.setBounds (430, t + (r - 28) / 2 + 2, 28, 28);
}
