/*
 * Points each table entry at the rlottie C function linked into the build; calling it again
 * rewrites the same addresses.
 */
#include "RLottieManager.h"

void RLottieManager::init()
{
    lottie_animation_from_data      = &::lottie_animation_from_data;
    lottie_animation_destroy        = &::lottie_animation_destroy;
    lottie_animation_render         = &::lottie_animation_render;
    lottie_animation_get_totalframe = &::lottie_animation_get_totalframe;
}
