#pragma once

#include <juce_core/juce_core.h>
#include <rlottie_capi.h>

/** The table of rlottie's C functions that the animated components call.

    One manager is shared by all animated components of a panel; the panel calls init() right
    after constructing it, before it creates any component. Components and their animations hold
    weak references to the manager, so they notice when it has gone and then leave their
    renderer handles alone.

    Each entry is named after the rlottie function it holds and is null until init() runs. They
    are plain function pointers, so a caller may route them elsewhere (the tests count render
    calls that way).
*/
class RLottieManager
{
public:
    using LoadFunction       = Lottie_Animation* (*) (const char* data, const char* key, const char* resourcePath);
    using DestroyFunction    = void (*) (Lottie_Animation* animation);
    using RenderFunction     = void (*) (Lottie_Animation* animation, size_t frameNumber, uint32_t* buffer,
                                         size_t width, size_t height, size_t bytesPerLine);
    using TotalFrameFunction = size_t (*) (const Lottie_Animation* animation);

    RLottieManager() = default;
    ~RLottieManager() = default;

    /** Fills the table with the rlottie library linked into the plug-in. */
    void init();

    LoadFunction       lottie_animation_from_data      = nullptr;
    DestroyFunction    lottie_animation_destroy        = nullptr;
    RenderFunction     lottie_animation_render         = nullptr;   // renders one frame synchronously
    TotalFrameFunction lottie_animation_get_totalframe = nullptr;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (RLottieManager)
    JUCE_DECLARE_NON_COPYABLE (RLottieManager)
};
