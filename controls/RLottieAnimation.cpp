/*
 * The animation keeps the manager weakly, so destruction frees the renderer handle only while the
 * manager and its destroy entry exist.
 */
#include "RLottieAnimation.h"

RLottieAnimation::RLottieAnimation (RLottieManager* managerToUse)
    : manager (managerToUse)
{
}

RLottieAnimation::~RLottieAnimation()
{
    if (auto* m = manager.get())
        if (m->lottie_animation_destroy != nullptr && handle != nullptr)
            m->lottie_animation_destroy (handle);

    handle = nullptr;
    image = {};
}
