#pragma once

// Helpers shared by the engine tests (and the engine benchmark): the engine set up the
// way the processor's parameter change handlers leave it, a few test signals and the
// frequency response of a biquad.

#include "AudioDevEffect.h"
#include "BiquadRBJ.h"

#include <cmath>
#include <complex>
#include <cstdint>

namespace engine_test
{
// Parameter values in their real-world units, as the host hands them to the change
// handlers (single precision). The member defaults are the parameters' defaults.
struct Parameters
{
    bool bypass = false;
    bool hostBypass = false;
    float amount = 50.0f;     // %
    float dryWet = 50.0f;     // % wet
    float ratio = 12.0f;      // N:1
    float harmonics = 0.0f;   // %
    float attack = 23.0f;     // ms
    float release = 80.0f;    // ms
    float shape = 33.0f;      // %
    float tilt = 0.0f;        // %, -100..100
    float loPreserve = 20.0f; // Hz
    float hiPreserve = 20000.0f;
    float output = 0.0f;      // dB
    float autogain = 60.0f;   // %
    bool solo = false;
    float punch = 0.0f;       // %
};

// The change handlers, one per parameter, computing in double as the processor does.
namespace handlers
{
inline void bypasses(AudioDevEffect& fx, bool bypass, bool hostBypass) { fx.active = ! bypass && ! hostBypass; }
inline void amount(AudioDevEffect& fx, float v)
{
    const double a = static_cast<double>(v) / 100.0;
    fx.amount = a;
    fx.compressor.amount = a;
}
inline void dryWet(AudioDevEffect& fx, float v) { fx.dryWet = static_cast<double>(v) / 100.0; }
inline void ratio(AudioDevEffect& fx, float v) { fx.compressor.ratio = static_cast<double>(v); }
inline void harmonics(AudioDevEffect& fx, float v) { fx.compressor.harmonics = static_cast<double>(v) / 100.0; }
inline void attack(AudioDevEffect& fx, float v)
{
    fx.compressor.attackMs = static_cast<double>(v);
    fx.compressor.updateStyleAttackRelease();
}
inline void release(AudioDevEffect& fx, float v)
{
    fx.compressor.releaseMs = static_cast<double>(v);
    fx.compressor.updateStyleAttackRelease();
}
inline void shape(AudioDevEffect& fx, float v)
{
    const double g = static_cast<double>(v) / 100.0 * 9.0;
    fx.shapeLowShelf.gainDb = g;
    fx.shapeLowShelf.updateCoefficients();
    fx.shapeHighShelf.gainDb = g;
    fx.shapeHighShelf.updateCoefficients();
}
inline void tilt(AudioDevEffect& fx, float v)
{
    const double t = static_cast<double>(v);
    fx.compressor.tiltLowShelf.gainDb = 9.0 * t / 100.0;
    fx.compressor.tiltLowShelf.updateCoefficients();
    fx.compressor.tiltHighShelf.gainDb = t * -9.0 / 100.0;
    fx.compressor.tiltHighShelf.updateCoefficients();
}
inline void loPreserve(AudioDevEffect& fx, float v)
{
    fx.compressor.loPreserveFilter.frequency = static_cast<double>(v);
    fx.compressor.loPreserveFilter.updateCoefficients();
}
inline void hiPreserve(AudioDevEffect& fx, float v)
{
    fx.compressor.hiPreserveFilter.frequency = static_cast<double>(v);
    fx.compressor.hiPreserveFilter.updateCoefficients();
}
inline void output(AudioDevEffect& fx, float v)
{
    const double dB = static_cast<double>(v);
    fx.outputMuted = dB <= -32.0;
    fx.outputGain = std::pow(10.0, dB / 20.0);
}
inline void autogain(AudioDevEffect& fx, float v) { fx.compressor.autogain = static_cast<double>(v) / 100.0 * 0.7 + 0.2; }
inline void solo(AudioDevEffect& fx, bool on) { fx.solo = on; }
inline void punch(AudioDevEffect& fx, float v)
{
    const double p = static_cast<double>(v);
    fx.punchDepth = 0.6 * p / 100.0;
    fx.punchCompensation = std::pow(10.0, p / 100.0 * -5.0 / 20.0);
}
} // namespace handlers

// What the processor's constructor does to the engine, then every handler once in
// registration order (the first block), then the preparation for the given rates.
inline void setUpLikeProcessor(AudioDevEffect& fx, const Parameters& p = {}, double sampleRate = 44100.0,
                               int oversamplingFactor = 1)
{
    fx.compressor.updateStyleAttackRelease();
    fx.compressor.harmonicsCompensation = 0.28;

    handlers::bypasses(fx, p.bypass, p.hostBypass);
    handlers::amount(fx, p.amount);
    handlers::dryWet(fx, p.dryWet);
    handlers::ratio(fx, p.ratio);
    handlers::harmonics(fx, p.harmonics);
    handlers::attack(fx, p.attack);
    handlers::release(fx, p.release);
    handlers::shape(fx, p.shape);
    handlers::tilt(fx, p.tilt);
    handlers::loPreserve(fx, p.loPreserve);
    handlers::hiPreserve(fx, p.hiPreserve);
    handlers::output(fx, p.output);
    handlers::autogain(fx, p.autogain);
    handlers::solo(fx, p.solo);
    handlers::punch(fx, p.punch);

    fx.init(oversamplingFactor * sampleRate);
    fx.initDownsampled(sampleRate);
}

// One stereo frame through both stages without oversampling.
inline void processFrame(AudioDevEffect& fx, double& left, double& right, int numChannels = 2)
{
    fx.process(left, right, numChannels);
    fx.processDownsampled(left, right, numChannels);
}

inline constexpr double kTwoPi = 6.283185307179586;

inline double sine(double amplitude, double frequency, double sampleRate, long n, double phase = 0.0)
{
    return amplitude * std::sin(kTwoPi * frequency * static_cast<double>(n) / sampleRate + phase);
}

// Deterministic white noise in -1..1.
class Noise
{
public:
    explicit Noise(std::uint32_t seed = 12345u) : state(seed) {}
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// |H| of a coefficient set (a0, a1/a0, a2/a0, b0/a0, b1/a0, b2/a0) at a frequency.
inline double magnitude(const AudioDev::FilterIIR::BiquadRBJ::Coefficients& c, double frequency, double sampleRate)
{
    const std::complex<double> z1 = std::polar(1.0, -kTwoPi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c[3] + c[4] * z1 + c[5] * z2) / (1.0 + c[1] * z1 + c[2] * z2));
}

inline double magnitudeDb(const AudioDev::FilterIIR::BiquadRBJ::Coefficients& c, double frequency, double sampleRate)
{
    return 20.0 * std::log10(magnitude(c, frequency, sampleRate));
}

inline double toDb(double x) { return 20.0 * std::log10(x); }
inline double fromDb(double dB) { return std::pow(10.0, dB / 20.0); }
} // namespace engine_test
