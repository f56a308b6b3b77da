#pragma once

/**
    The samples a host hands over can hold anything: a NaN or an infinity from a plug-in before
    this one or a glitching input, or a number far beyond any level. The signal path keeps state
    in every filter and follower, so one such sample would stay in it for good. Before anything
    else sees them, the samples are cleaned in place: a sample that is not finite is silence, and
    a finite one beyond +-largestSample (+600 dBFS) is held there, where no stage of the path
    (the oversampling filters in single precision, the output gain) can overflow.
*/
namespace SampleGuard
{
    constexpr float largestSample = 1.0e30f;

    /** Cleans one channel in place: a branch-free pass that the compiler vectorises. */
    void clean (float* samples, int numSamples) noexcept;
}
