#include "AudioDevEffect.h"

#include <algorithm>
#include <cmath>

using AudioDev::Utility::levelDb;
using AudioDev::Utility::powerOfTen;

namespace
{
// Highest peak for which the limiter's level, 20 log10(peak), lies certainly below its
// -0.1 dB threshold (0.98 is -0.175 dB); below it the logarithm is not needed at all.
constexpr double limiterSurelyBelowCeiling = 0.98;

// One step of a bypass crossfade toward 1 (active) or 0 (bypassed). Returns false when
// the engine is fully bypassed, i.e. the fade has settled at 0; otherwise b receives the
// crossfade position.
bool stepBypassFade(AudioDev::Smoothing::SmootherGeneric<double>& fade, bool active, double& b) noexcept
{
    const double t = active ? 1.0 : 0.0;
    const double v = fade.current + (t - fade.current) * fade.coefficient;
    if (v == fade.previous)
    {
        fade.current = fade.previous = t;
        if (! active)
            return false;
        b = 1.0;
        return true;
    }
    fade.previous = fade.current;
    fade.current = v;
    b = v;
    return true;
}
} // namespace

void AudioDevEffect::init(double sampleRate)
{
    mixSmoother.init(sampleRate);
    compressor.init(sampleRate);
    shapeHighShelf.prepare(sampleRate);
    shapeLowShelf.prepare(sampleRate);
    grMaxDetector.init(sampleRate);
    punchFastFollower.init(sampleRate);
    punchSlowFollower.init(sampleRate);
    punchCompensationSmoother.init(sampleRate);
    // bypassFade keeps its 44.1 kHz coefficient at every rate.
}

void AudioDevEffect::initDownsampled(double sampleRate)
{
    limiter.init(sampleRate);
    limiterEnableSmoother.init(sampleRate);
    bypassFadeDownsampled.init(sampleRate);
    outputGainSmoother.init(sampleRate);
    outputMaxDetector.init(sampleRate);
    outputMeter.init(sampleRate);
}

void AudioDevEffect::process(double& left, double& right, int numChannels)
{
    const double L = left;
    const double R = right;

    double b;
    if (! stepBypassFade(bypassFade, active, b))
        return; // fully bypassed: nothing advances

    const double xL = L;
    const double xR = numChannels == 1 ? L : R;

    const KXComp::StereoSample w = compressor.process(xL, xR);
    grMaxDetector.processValue(compressor.grMeterDb);

    double wL = shapeHighShelf.processSample(0, w.left);
    double wR = shapeHighShelf.processSample(1, w.right);
    wL = shapeLowShelf.processSample(0, wL);
    wR = shapeLowShelf.processSample(1, wR);

    // Punch: the fast follower jumps onto an onset while the slow one lags, and the wet
    // signal is raised by the difference of their levels.
    const double p = (std::fabs(wL) + std::fabs(wR)) / 2.0;
    const double f = punchFastFollower.next(p);
    const double s = punchSlowFollower.next(p);
    double punchGain = 1.0;
    // At punch 0 the exponent is (fDb - sDb) * 0, exactly 0 for any finite levels, so
    // the two logarithms are only needed when punch is in use (or a level is not finite).
    if (punchDepth != 0.0 || ! std::isfinite(f) || ! std::isfinite(s))
    {
        const double fDb = levelDb(f, punchFloorDb, punchFloorLinear);
        const double sDb = levelDb(s, punchFloorDb, punchFloorLinear);
        punchGain = powerOfTen((fDb - sDb) * punchDepth / 20.0);
    }

    const double comp = punchCompensationSmoother.next(punchCompensation);
    const double m = mixSmoother.next(solo ? 1.0 : dryWet);

    left = L * (1.0 - b) + (xL * (1.0 - m) + wL * punchGain * comp * m) * b;
    right = R * (1.0 - b) + (xR * (1.0 - m) + wR * punchGain * comp * m) * b;
}

void AudioDevEffect::processDownsampled(double& left, double& right, int /*numChannels*/)
{
    const double L = left;
    const double R = right;

    double b;
    if (! stepBypassFade(bypassFadeDownsampled, active, b))
        return;

    // Ceiling limiter at -0.1 dBFS on the larger channel; instant attack.
    const double pk = std::max(std::fabs(L), std::fabs(R));
    double over = 0.0;
    if (! (pk < limiterSurelyBelowCeiling))
    {
        const double lvl = levelDb(pk, limiterFloorDb, limiterFloorLinear);
        over = lvl > -0.1 ? lvl + 0.1 : 0.0;
    }
    const double env = limiter.next(over);
    const double g = env == 0.0 ? 1.0 : powerOfTen(env / -20.0);

    const double e = limiterEnableSmoother.next(limiterEnabled ? 1.0 : 0.0);
    const double og = outputGainSmoother.next(outputMuted ? 0.0 : outputGain);

    const double yL = (g * L * e + L * (1.0 - e)) * og;
    const double yR = (g * R * e + R * (1.0 - e)) * og;

    const double a = (std::fabs(yL) + std::fabs(yR)) / 2.0;
    outputMaxDetector.processValue(a);

    const double v = a * AudioDev::Utility::AMP_6_DB;
    const double d = levelDb(std::fabs(v), outputFloorDb, outputFloorLinear);
    outputLevelDb.store(outputMeter.next(d), std::memory_order_relaxed);

    left = L * (1.0 - b) + yL * b;
    right = R * (1.0 - b) + yR * b;
}

float AudioDevEffect::getMaxValue(int channel)
{
    if (channel == 0)
        return static_cast<float>(grMaxDetector.heldValue * dryWet);
    if (channel == 1)
        return static_cast<float>(outputMaxDetector.heldValue);
    return 0.0f;
}

float AudioDevEffect::getGainReductionValue()
{
    const double grDb = std::min(0.0, std::max(-28.0, compressor.grMeterDb));
    return static_cast<float>(std::sqrt(dryWet) * grDb / -28.0);
}

float AudioDevEffect::getDryWetValue()
{
    return static_cast<float>(dryWet);
}

float AudioDevEffect::getDryWetValueGradient()
{
    return static_cast<float>(dryWet);
}

float AudioDevEffect::getGradientValue()
{
    const double level = outputLevelDb.load(std::memory_order_relaxed);
    return static_cast<float>(1.0 - std::min(level, 0.0) / outputFloorDb);
}

float AudioDevEffect::getMinMaxValue()
{
    return static_cast<float>(amount);
}
