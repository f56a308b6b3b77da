#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's small linear slider: a thin yellow value track with a white dot for a thumb, and
    a help text in one of the editor's hint labels while the mouse is over it.

    The owner sets the style, range, cursor and attachment; the slider only draws itself and
    writes its hint. The hint label is reached through the owner's holder each time.
*/
class PanelSlider : public juce::Slider
{
public:
    /** Value track from the start (or the lower thumb) to the value, and a round thumb sized by
        getSliderThumbRadius; no background track, no outline. Draws nothing for rotary styles. */
    class SliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        SliderLookAndFeel() = default;
        ~SliderLookAndFeel() override = default;

        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle style, juce::Slider& slider) override;

        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    /** The value label and the name are kept by the editor, which writes the read-out itself. */
    PanelSlider (std::unique_ptr<juce::Label>& hintLabel, std::unique_ptr<juce::Label>& valueLabel,
                 juce::String name, juce::String hintText);
    ~PanelSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    SliderLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String hintText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelSlider)
};
