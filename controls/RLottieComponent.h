#pragma once

#include "RLottieAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Shows one frame of one Lottie animation, rendered with rlottie.

    The owner picks the frame: it writes currentFrame (and, for a knob, reversed) and calls
    repaint(). A frame is rendered inside paint(), synchronously, and only when it differs from
    the frame already in the image; the image is made at twice the component's size and drawn
    scaled by one half, so it fills the component sharply.
*/
class RLottieComponent : public juce::Component
{
public:
    /** Keeps a weak reference to the manager (none when it is null). */
    explicit RLottieComponent (RLottieManager* managerToUse);
    ~RLottieComponent() override;

    /** Loads an animation from Lottie JSON text, replacing any previous one, and shows frame 0.
        Text that the renderer rejects (or a missing manager) leaves an animation without a
        handle and with 0 frames, which draws nothing.
    */
    void loadAnimation (const juce::String& jsonText);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::int32 currentFrame = 0;                  // frame to show, written by the owner
    std::unique_ptr<RLottieAnimation> animation;   // null until loadAnimation
    juce::WeakReference<RLottieManager> manager;
    bool reversed = false;                         // direction flag read by the owner, not by this component

private:
    /** Makes the image match width and height times the scale; a new image drops the rendered frame. */
    static void updateImageSize (RLottieAnimation& anim);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RLottieComponent)
};
