/*
 * The constructor sets up the member look-and-feel, vertical-drag rotary style and no text box,
 * and puts both Lottie layers behind the slider as non-clicking children, adding the background
 * one only when its JSON is given. Value changes from the attachment run updateKnobFrame, which
 * turns the normalised value into a frame; mouse enter and exit switch the background's opacity
 * and the shared labels.
 */
#include "LottieSmoothSlider.h"

#include <cmath>

LottieSmoothSlider::LottieSmoothSlider (juce::AudioProcessorValueTreeState& apvts,
                                        juce::String parameterIDToUse,
                                        juce::String displayNameToUse,
                                        std::unique_ptr<juce::Label>& valueLabelHolder,
                                        std::unique_ptr<juce::Label>& hintLabelHolder,
                                        const juce::String& knobJson,
                                        juce::String defaultLabelTextToUse,
                                        juce::String hintTextToUse,
                                        RLottieManager* manager,
                                        ParameterManager* parameterManagerToUse,
                                        const juce::String& backgroundJson)
    : attachment (apvts, parameterIDToUse, *this),
      defaultLabelText (std::move (defaultLabelTextToUse)),
      hintText (std::move (hintTextToUse)),
      displayName (std::move (displayNameToUse)),
      valueLabel (valueLabelHolder),
      hintLabel (hintLabelHolder),
      parameterID (std::move (parameterIDToUse)),
      parameterManager (parameterManagerToUse),
      knobLayer (manager),
      backgroundLayer (manager)
{
    setLookAndFeel (&lookAndFeel);

    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setMouseDragSensitivity ((int) (getMouseDragSensitivity() * 0.8));   // 200 px for the whole range

    onValueChange = [this] { updateKnobFrame(); };

    getProperties().set (ParameterManager::COMPONENT_PARAM_ID, juce::var (parameterID));

    addAndMakeVisible (knobLayer);
    knobLayer.loadAnimation (knobJson);
    knobLayer.toBack();
    knobLayer.setInterceptsMouseClicks (false, false);

    // Without background JSON that layer is never added as a child, though enter and exit still
    // set its alpha.
    if (backgroundJson.isNotEmpty())
    {
        addAndMakeVisible (backgroundLayer);
        backgroundLayer.loadAnimation (backgroundJson);
        backgroundLayer.toBack();
        backgroundLayer.setInterceptsMouseClicks (false, false);
        backgroundLayer.setAlpha (0.5f);
        backgroundLayer.setVisible (true);
    }

    // The attachment set the initial value before onValueChange existed, so the first frame has to
    // be shown here.
    updateKnobFrame();
}

LottieSmoothSlider::~LottieSmoothSlider()
{
    // Clears the pointer to the member look-and-feel, which is destroyed before the Slider base
    // that holds it.
    setLookAndFeel (nullptr);
}

void LottieSmoothSlider::updateKnobFrame()
{
    double v = 0.0;

    // Falls back to 0, the first frame, when the manager, its state or the parameter is missing.
    if (parameterManager != nullptr && parameterManager->apvts != nullptr)
        if (auto* parameter = parameterManager->apvts->getParameter (parameterID))
            v = (double) parameter->getValue();

    if (const auto* anim = knobLayer.animation.get(); anim != nullptr && anim->totalFrames > 0)
    {
        if (knobLayer.reversed)
            v = 1.0 - v;

        // With 101 frames, 0.5 gives frame 50; a reversed layer at 0.25 uses 0.75 and shows frame
        // 75. An animation with no frames is left alone.
        knobLayer.currentFrame = (juce::int32) std::floor ((double) (anim->totalFrames - 1) * v);
        knobLayer.repaint();
    }

    // The value label is written only while the mouse is over the slider or one of its children,
    // or dragging.
    if (valueLabel != nullptr && isMouseOverOrDragging (true))
        valueLabel->setText (valueText(), juce::dontSendNotification);

    knobLayer.repaint();
}

juce::String LottieSmoothSlider::valueText()
{
    return displayName + " " + getTextFromValue (getValue());
}

void LottieSmoothSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    backgroundLayer.setAlpha (1.0f);

    // Runs the value-change handler so the frame and label are current as the pointer enters.
    if (onValueChange != nullptr)
        onValueChange();

    if (valueLabel != nullptr)
        valueLabel->setText (valueText(), juce::dontSendNotification);

    if (hintLabel != nullptr)
        hintLabel->setText (hintText, juce::dontSendNotification);
}

void LottieSmoothSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    backgroundLayer.setAlpha (0.5f);

    if (valueLabel != nullptr)
        valueLabel->setText (defaultLabelText, juce::dontSendNotification);

    if (hintLabel != nullptr)
        hintLabel->setText ({}, juce::dontSendNotification);
}

void LottieSmoothSlider::resized()
{
    // Both layers cover the whole slider, so the knob face scales with its bounds.
    juce::Slider::resized();
    knobLayer.setBounds (0, 0, getWidth(), getHeight());
    backgroundLayer.setBounds (0, 0, getWidth(), getHeight());
}
