/*
 * loadAnimation builds a fresh animation from the manager's function table, sets its scale to 2
 * and sizes its image. resized keeps the image at the component's size times the scale. paint
 * clamps the owner's frame, renders into the image only when the frame differs from
 * lastRenderedFrame, and draws the image scaled back down. Recreating the image resets
 * lastRenderedFrame, which forces the next paint to render.
 */
#include "RLottieComponent.h"

namespace
{
    // rlottie looks external assets up relative to this path; the animations have none.
    constexpr const char* resourcePath = "D:\\";
}

RLottieComponent::RLottieComponent (RLottieManager* managerToUse)
    : manager (managerToUse)
{
    setOpaque (false);
}

RLottieComponent::~RLottieComponent()
{
    // The animation goes first, while the weak reference can still lead it to the manager.
    animation.reset();
    manager = nullptr;
}

void RLottieComponent::loadAnimation (const juce::String& jsonText)
{
    // An animation is created even without a manager, so paint always finds an object; its handle
    // simply stays null.
    std::unique_ptr<RLottieAnimation> fresh (new RLottieAnimation (manager.get()));

    if (auto* m = manager.get())
    {
        fresh->renderFunction = m->lottie_animation_render;

        if (m->lottie_animation_from_data != nullptr)
        {
            // rlottie caches parsed animations by key: the same text always gives the same key.
            const juce::String key (jsonText.hashCode());
            fresh->handle = m->lottie_animation_from_data (jsonText.toRawUTF8(), key.toRawUTF8(), resourcePath);

            if (fresh->handle != nullptr && m->lottie_animation_get_totalframe != nullptr)
                fresh->totalFrames = (juce::int32) m->lottie_animation_get_totalframe (fresh->handle);
        }
    }

    animation = std::move (fresh);   // destroys the previous animation and its handle

    animation->scale = 2.0f;
    // The fresh animation's width and height are still 0 here, so the image stays empty until
    // resized() below records the component's size.
    updateImageSize (*animation);

    currentFrame = 0;
    resized();
    repaint();
}

void RLottieComponent::updateImageSize (RLottieAnimation& anim)
{
    const auto targetWidth  = juce::roundToInt ((float) anim.width  * anim.scale);
    const auto targetHeight = juce::roundToInt ((float) anim.height * anim.scale);

    const auto currentWidth  = anim.image.isValid() ? anim.image.getWidth()  : 0;
    const auto currentHeight = anim.image.isValid() ? anim.image.getHeight() : 0;

    // An unchanged size keeps the image and its rendered frame, so repeated resized calls at the
    // same size do not force a re-render.
    if (targetWidth == currentWidth && targetHeight == currentHeight)
        return;

    // A zero or negative size leaves an invalid image, and paint then skips rendering.
    if (targetWidth > 0 && targetHeight > 0)
        anim.image = juce::Image (juce::Image::ARGB, targetWidth, targetHeight, true);
    else
        anim.image = {};

    anim.lastRenderedFrame = -1;
}

void RLottieComponent::resized()
{
    if (animation == nullptr)
        return;

    animation->width  = getWidth();
    animation->height = getHeight();
    updateImageSize (*animation);
}

void RLottieComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    if (animation == nullptr)
        return;

    auto& anim = *animation;
    // With 60 total frames, currentFrame 75 gives 60 and currentFrame -3 gives 0.
    anim.frameToRender = juce::jlimit (0, juce::jmax (0, anim.totalFrames), currentFrame);

    if (anim.renderFunction != nullptr && anim.handle != nullptr && anim.image.isValid()
        && anim.frameToRender != anim.lastRenderedFrame)
    {
        const juce::Image::BitmapData pixels (anim.image, juce::Image::BitmapData::writeOnly);
        // The bytes per line are the width times 4, the size of an ARGB pixel: a 200-pixel-wide
        // image gives 800.
        anim.renderFunction (anim.handle,
                             (size_t) anim.frameToRender,
                             reinterpret_cast<uint32_t*> (pixels.data),
                             (size_t) anim.image.getWidth(),
                             (size_t) anim.image.getHeight(),
                             (size_t) anim.image.getWidth() * 4);
        anim.lastRenderedFrame = anim.frameToRender;
    }

    // At scale 2 the image is drawn at one half, so a 200 by 100 image exactly fills a 100 by 50
    // component.
    const auto transform = anim.scale == 1.0f ? juce::AffineTransform()
                                              : juce::AffineTransform::scale (1.0f / anim.scale);
    g.drawImageTransformed (anim.image, transform, false);
}
