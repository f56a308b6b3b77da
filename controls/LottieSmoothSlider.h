#pragma once

#include "ParameterManager.h"
#include "RLottieComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The tweak panel's rotary knob: a slider bound to one host parameter whose face is two Lottie
    layers instead of anything the look-and-feel draws.

    The knob layer shows the frame that matches the parameter's normalised value (counted from the
    end when its `reversed` flag is set); the background layer stays at frame 0 and brightens
    while the mouse is over the knob. While hovered or dragged the knob writes its name and value
    text into the shared value label and its help text into the hint label; leaving puts the
    default label text back and clears the hint. Both labels are reached through the owner's
    holders each time, so a label the owner creates later is the one written.

    Message thread only; the attachment brings host changes from other threads over to it.
*/
class LottieSmoothSlider : public juce::Slider
{
public:
    /** Draws nothing of the rotary slider: the Lottie layers are the knob's face. */
    class ZuboAudioLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        ZuboAudioLookAndFeel() = default;
        ~ZuboAudioLookAndFeel() override = default;

        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    LottieSmoothSlider (juce::AudioProcessorValueTreeState& apvts,
                        juce::String parameterID,
                        juce::String displayName,
                        std::unique_ptr<juce::Label>& valueLabel,
                        std::unique_ptr<juce::Label>& hintLabel,
                        const juce::String& knobJson,
                        juce::String defaultLabelText,
                        juce::String hintText,
                        RLottieManager* manager,
                        ParameterManager* parameterManager,
                        const juce::String& backgroundJson);

    ~LottieSmoothSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void resized() override;

    /** Shows the frame of the parameter's current value and, while the knob is hovered or
        dragged, its value text. Installed as onValueChange; owners call it after flipping the
        knob layer's `reversed`. */
    void updateKnobFrame();

    ZuboAudioLookAndFeel lookAndFeel;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    juce::String defaultLabelText;
    juce::String hintText;
    juce::String displayName;
    std::unique_ptr<juce::Label>& valueLabel;
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String parameterID;
    ParameterManager* parameterManager = nullptr;
    RLottieComponent knobLayer;
    RLottieComponent backgroundLayer;

private:
    juce::String valueText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LottieSmoothSlider)
};
