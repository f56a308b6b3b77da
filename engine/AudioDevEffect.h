#pragma once

#include "AudioDevUtility.h"
#include "BiquadRBJ.h"
#include "Effect.h"
#include "KXComp.h"
#include "MeterDataSources.h"
#include "Metering.h"
#include "Smoothing.h"

#include <atomic>

static_assert(std::atomic<double>::is_always_lock_free, "the meters read the output level without locking");

// The compressor engine: parallel compression with shape, punch, wet-dry mix and bypass
// crossfade at the oversampled rate; ceiling limiter, output gain and meters at the
// host rate. The parameter change handlers write the public fields directly.
class AudioDevEffect : public Effect,
                       public GainMeteringDataSource,
                       public GradientMeteringDataSource,
                       public MaxPeakMeterDataSource
{
public:
    AudioDevEffect() = default;

    void init(double sampleRate) override;
    void initDownsampled(double sampleRate) override;
    void process(double& left, double& right, int numChannels) override;
    void processDownsampled(double& left, double& right, int numChannels) override;
    float getMaxValue(int channel) override;
    ~AudioDevEffect() override = default;
    float getGainReductionValue() override;
    float getDryWetValue() override;
    float getDryWetValueGradient() override;
    float getGradientValue() override;
    float getMinMaxValue() override;

    bool solo = false;           // wet share forced to 1
    bool active = true;          // false while either bypass is on
    double dryWet = 0.5;         // wet share 0..1
    double amount = 0.5;         // compression amount 0..1 as shown (the compressor keeps its own copy)
    AudioDev::Smoothing::SmootherGeneric<double> mixSmoother { 20.0, 0.0 };
    AudioDev::Smoothing::SmootherGeneric<double> bypassFade { 20.0, 0.0 };
    AudioDev::Smoothing::SmootherGeneric<double> bypassFadeDownsampled { 20.0, 0.0 };
    KXComp compressor;
    double outputGain = 1.0;     // linear
    bool outputMuted = false;    // fades the output to silence
    AudioDev::Smoothing::SmootherGeneric<double> outputGainSmoother { 20.0, 1.0 };
    AudioDev::FilterIIR::BiquadRBJ shapeHighShelf { 2, 10000.0, 1.0, 3.0 };
    AudioDev::FilterIIR::BiquadRBJ shapeLowShelf { 1, 100.0, 1.0, 3.0 };
    std::atomic<double> outputLevelDb { -48.0 }; // output meter, dB (-48 and above)
    AudioDev::Smoothing::AttackReleaseSmoother outputMeter { 44100.0, 0.0, 6000.0, -48.0, -4.605 };
    double outputFloorDb = -48.0;
    double outputFloorLinear = AudioDev::Utility::AMP_48_DB;
    bool limiterEnabled = true;  // never changed
    double limiterFloorDb = -96.0;
    double limiterFloorLinear = AudioDev::Utility::AMP_96_DB;
    AudioDev::Smoothing::AttackReleaseSmoother limiter { 44100.0, 0.0, 100.0, 0.0, -4.605 };
    AudioDev::Smoothing::SmootherGeneric<double> limiterEnableSmoother; // 500 ms, set up by initDownsampled
    AudioDev::Metering::GrMaxValueDetector<1, -96> grMaxDetector;
    AudioDev::Metering::MaxValueDetector<1, -96> outputMaxDetector;
    double punchDepth = 1.0;         // share of the onset level difference given as boost
    AudioDev::Smoothing::AttackReleaseSmoother punchFastFollower { 44100.0, 0.0, 100.0, 0.0, -1.00239343 };
    AudioDev::Smoothing::AttackReleaseSmoother punchSlowFollower { 44100.0, 10.0, 100.0, 0.0, -1.00239343 };
    double punchFloorDb = -96.0;
    double punchFloorLinear = AudioDev::Utility::AMP_96_DB;
    double punchCompensation = 1.0;  // fixed linear make-up against the punch boost
    AudioDev::Smoothing::SmootherGeneric<double> punchCompensationSmoother { 20.0, 1.0 };
};
