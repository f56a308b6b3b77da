#include "KXComp.h"

#include "AudioDevUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
bool sameBits(double a, double b) noexcept
{
    std::uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    return ua == ub;
}
} // namespace

KXComp::KXComp() noexcept
    : makeupKeyAmount(std::numeric_limits<double>::quiet_NaN()),
      makeupKeyRatio(std::numeric_limits<double>::quiet_NaN()),
      makeupKeyAutogain(std::numeric_limits<double>::quiet_NaN())
{
}

void KXComp::init(double sampleRate)
{
    envelope.init(sampleRate);
    grMeterFollower.init(sampleRate);
    amountSmoother.init(sampleRate);
    ratioSmoother.init(sampleRate);
    detectorShelf.prepare(sampleRate);
    tiltLowShelf.prepare(sampleRate);
    tiltHighShelf.prepare(sampleRate);
    loPreserveFilter.prepare(sampleRate);
    hiPreserveFilter.prepare(sampleRate);
}

void KXComp::updateStyleAttackRelease() noexcept
{
    envelope.setAttackMs(attackMs);
    envelope.setReleaseMs(releaseMs);
}

KXComp::StereoSample KXComp::process(double xL, double xR) noexcept
{
    using AudioDev::Utility::powerOfTen;

    // Detector chain: only what the compressor listens to is filtered, never the audio.
    double dL = detectorShelf.processSample(0, xL);
    double dR = detectorShelf.processSample(1, xR);
    dL = hiPreserveFilter.processSample(0, dL);
    dR = hiPreserveFilter.processSample(1, dR);
    dL = loPreserveFilter.processSample(0, dL);
    dR = loPreserveFilter.processSample(1, dR);
    dL = tiltLowShelf.processSample(0, dL);
    dR = tiltLowShelf.processSample(1, dR);
    dL = tiltHighShelf.processSample(0, dL);
    dR = tiltHighShelf.processSample(1, dR);

    const double levelDb =
        AudioDev::Utility::levelDb((std::fabs(dL) + std::fabs(dR)) / 2.0, levelFloorDb, levelFloorLinear);

    // One control moves the threshold (0 to -72 dB) and the make-up together.
    const double a = amountSmoother.next(amount);
    const double thr = a * -72.0;

    if (! (sameBits(a, makeupKeyAmount) && sameBits(ratio, makeupKeyRatio) && sameBits(autogain, makeupKeyAutogain)))
    {
        makeupKeyAmount = a;
        makeupKeyRatio = ratio;
        makeupKeyAutogain = autogain;
        makeupCachedDb = std::pow(ratio / 20.0, 0.25) * 72.0 * autogain * std::pow(a, 2.25);
        makeupCachedLinear = powerOfTen(makeupCachedDb / 20.0);
    }
    makeupDb = makeupCachedDb;
    const double makeupLin = makeupCachedLinear;

    // The ratio glides up from 0 after construction, and a ratio below 1 would turn the
    // gain computer upside down: silence and quiet input would get a huge reduction that
    // then takes seconds to release. Below 1:1 the slope is held at 0 (no reduction).
    const double r = ratioSmoother.next(ratio);
    const double slope = std::max(0.0, 1.0 - 1.0 / r);

    // Hard knee.
    const double gr = -std::min(0.0, (thr - levelDb) * slope);
    const double env = envelope.next(gr);

    // Level-dependent saturation. Without harmonics (or without reduction) the drive is
    // exactly 1, and tanh(x * 1) / 1 is tanh(x) to the bit.
    const double driveDb = harmonics * env;
    const double compDb = harmonicsCompensation * env * harmonics;
    const double drive = driveDb == 0.0 ? 1.0 : powerOfTen(driveDb / 20.0);
    const double comp = compDb == 0.0 ? 1.0 : powerOfTen(compDb / 20.0);

    double sL, sR;
    if (drive == 1.0)
    {
        sL = std::tanh(xL);
        sR = std::tanh(xR);
    }
    else
    {
        sL = std::tanh(xL * drive) / drive;
        sR = std::tanh(xR * drive) / drive;
    }

    grMeterDb = -grMeterFollower.next(env);

    const double g = env == 0.0 ? 1.0 : powerOfTen(env / -20.0);
    return { makeupLin * g * comp * sL, makeupLin * g * comp * sR };
}
