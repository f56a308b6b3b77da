#pragma once

#include "RLottieManager.h"

#include <juce_graphics/juce_graphics.h>

class RLottieComponent;

/** One parsed Lottie animation with its renderer handle, frame count and render image.

    Made only by RLottieComponent::loadAnimation and owned by exactly that component. The image
    holds the last rendered frame at `scale` times the component's size; the renderer writes its
    premultiplied ARGB pixels straight into it.
*/
class RLottieAnimation
{
public:
    /** Destroys the renderer handle through the manager, as long as the manager still exists. */
    ~RLottieAnimation();

    juce::int32 width = 0;               // the component's size in points, recorded by resized()
    juce::int32 height = 0;
    float scale = 1.0f;                  // render scale; loading sets 2
    juce::int32 lastRenderedFrame = -1;  // the frame the image holds, -1 for none
    juce::int32 frameToRender = 0;       // the frame chosen by the last paint
    juce::int32 totalFrames = 0;         // frame count reported by the renderer, 0 when nothing loaded
    RLottieManager::RenderFunction renderFunction = nullptr;
    juce::Image image;                   // ARGB, width * scale by height * scale pixels
    Lottie_Animation* handle = nullptr;  // null when loading failed
    juce::WeakReference<RLottieManager> manager;

private:
    friend class RLottieComponent;
    explicit RLottieAnimation (RLottieManager* managerToUse);

    JUCE_DECLARE_NON_COPYABLE (RLottieAnimation)
};
