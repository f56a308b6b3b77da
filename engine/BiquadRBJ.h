#pragma once

#include <array>
#include <cmath>

namespace AudioDev::FilterIIR
{
// Stereo second-order IIR section (Direct Form I) with the coefficient formulas of
// the RBJ Audio EQ Cookbook. Both channels share one coefficient set and keep
// separate state.
//
// type: 0 peaking EQ, 1 low shelf, 2 high shelf, 3 low-pass, 4 high-pass,
//       5 band-pass (0 dB peak), any other value band-pass with peak gain Qe.
class BiquadRBJ
{
public:
    using Coefficients = std::array<double, 6>;

    struct Channel
    {
        // a0, a1/a0, a2/a0, b0/a0, b1/a0, b2/a0 (a0 itself is kept but never used)
        Coefficients coefficients {};
        // x1, x2 (last two inputs), y1, y2 (last two outputs)
        std::array<double, 4> state {};
    };

    // Low-pass at 1000 Hz, q 0.5, coefficients for 44100 Hz.
    BiquadRBJ() noexcept;
    BiquadRBJ(int filterType, double frequencyHz, double quality, double gainInDb) noexcept;

    static Coefficients calcCoeffs(int type, double frequency, double q, double gainDb, double sampleRate) noexcept;

    // Recomputes the coefficients of both channels from type, frequency, q, gainDb and
    // sampleRate. The filter memory is left alone, so a change takes effect without a click.
    void updateCoefficients() noexcept;

    // Stores the rate, clears the memory of both channels and recomputes the coefficients.
    void prepare(double newSampleRate) noexcept;

    double processSample(int channel, double x) noexcept
    {
        Channel& ch = channels[channel];
        const Coefficients& c = ch.coefficients;
        std::array<double, 4>& s = ch.state;

        double y = c[3] * x + c[4] * s[0] + c[5] * s[1] - c[1] * s[2] - c[2] * s[3];

        // Decaying tails would otherwise end in subnormal numbers, which are slow on most CPUs.
        if (std::fabs(y) < 2.22507e-308 && y != 0.0)
            y = 0.0;

        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return y;
    }

    Channel channels[2]; // left, right

    double sampleRate = 44100.0;
    double frequency = 1000.0;
    double q = 0.5;
    double gainDb = 0.0;
    int type = 3;
};
} // namespace AudioDev::FilterIIR
