#pragma once

#include "AudioDevUtility.h"
#include "BiquadRBJ.h"
#include "Smoothing.h"

// The gain computer of the compressor: a filtered detector chain, a hard-knee gain
// computer whose threshold and make-up follow one "amount" control, attack/release
// ballistics, level-dependent tanh saturation and the gain-reduction meter value.
class KXComp final
{
public:
    struct StereoSample
    {
        double left;
        double right;
    };

    KXComp() noexcept;

    // Prepares for the oversampled rate: follower and smoother coefficients are
    // recomputed (their values carry on), the detector filters are cleared.
    virtual void init(double sampleRate);

    // Applies attackMs and releaseMs to the envelope.
    void updateStyleAttackRelease() noexcept;

    // One oversampled stereo sample in, the compressed, saturated, made-up pair out.
    StereoSample process(double xL, double xR) noexcept;

    double attackMs = 0.0;
    double releaseMs = 0.0;
    double amount = 0.0;
    double grMeterDb = 0.0;
    double makeupDb = 0.0;
    double ratio = 12.0;
    double harmonics = 0.0;
    double harmonicsCompensation = 0.0;
    double autogain = 0.55;
    double levelFloorDb = -96.0;
    double levelFloorLinear = AudioDev::Utility::AMP_96_DB;

    AudioDev::Smoothing::AttackReleaseSmoother envelope { 44100.0, 23.0, 80.0, 0.0, -1.00239343 };
    AudioDev::Smoothing::SmootherGeneric<double> amountSmoother { 20.0, 0.0 };
    AudioDev::Smoothing::SmootherGeneric<double> ratioSmoother { 20.0, 0.0 };
    AudioDev::Smoothing::AttackReleaseSmoother grMeterFollower { 44100.0, 0.0, 1000.0, 0.0, -1.00239343 };

    AudioDev::FilterIIR::BiquadRBJ detectorShelf { 1, 250.0, 1.0, -6.0 };
    AudioDev::FilterIIR::BiquadRBJ tiltLowShelf { 1, 635.0, 1.0, -6.0 };
    AudioDev::FilterIIR::BiquadRBJ tiltHighShelf { 2, 635.0, 1.0, -6.0 };
    AudioDev::FilterIIR::BiquadRBJ loPreserveFilter { 4, 20.0, 0.5, 0.0 };
    AudioDev::FilterIIR::BiquadRBJ hiPreserveFilter { 3, 20000.0, 0.5, 0.0 };

private:
    // The make-up only depends on the smoothed amount, the ratio and the autogain, which
    // stand still almost all of the time: its two powers and 10^(dB/20) are kept for the
    // last exact (bitwise) inputs and recomputed whenever any of them differs.
    double makeupKeyAmount;
    double makeupKeyRatio;
    double makeupKeyAutogain;
    double makeupCachedDb = 0.0;
    double makeupCachedLinear = 1.0;
};
