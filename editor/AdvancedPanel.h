#pragma once

#include "LottieSmoothSlider.h"
#include "PluginProcessor.h"
#include "RLottieManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The tweak panel: nine animated knobs for the secondary compressor controls under a header
    line that reads "tweak panel" and, while a knob is hovered or dragged, that knob's name and
    value.

    The panel owns the renderer table that the eighteen animation layers of its knobs share. The
    tilt and hi preserve knobs run their animations backwards; attack, release and both preserve
    knobs answer horizontal as well as vertical drags. The hint label belongs to the main view,
    which may create it after the panel: the panel and its knobs only keep the holder.
*/
class AdvancedPanel : public juce::Component
{
public:
    AdvancedPanel (TemplateEffectAudioProcessor& processor, std::unique_ptr<juce::Label>& hintLabel);
    ~AdvancedPanel() override;

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Height of the header line at the top. */
    static constexpr int headerHeight = 20;

    TemplateEffectAudioProcessor& audioProcessor;
    juce::Font headerFont;
    std::unique_ptr<juce::Label>& hintLabel;
    std::unique_ptr<juce::Label> headerLabel;
    RLottieManager lottieManager;

    LottieSmoothSlider punchKnob, attackKnob, releaseKnob, ratioKnob, harmonicsKnob, shapeKnob,
                       tiltKnob, loPreserveKnob, hiPreserveKnob;

private:
    /** Marks a knob's animation as running from its last frame to its first and shows the frame
        of the current value that way at once. */
    static void reverseKnob (LottieSmoothSlider& knob);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedPanel)
};
