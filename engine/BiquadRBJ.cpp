#include "BiquadRBJ.h"

#include <algorithm>

namespace AudioDev::FilterIIR
{
BiquadRBJ::BiquadRBJ() noexcept
{
    // Relies on the member defaults, so it gives a 1000 Hz low-pass at 44100 Hz.
    updateCoefficients();
}

BiquadRBJ::BiquadRBJ(int filterType, double frequencyHz, double quality, double gainInDb) noexcept
    : frequency(frequencyHz), q(quality), gainDb(gainInDb), type(filterType)
{
    updateCoefficients();
}

BiquadRBJ::Coefficients BiquadRBJ::calcCoeffs(int type, double frequency, double q, double gainDb,
                                               double sampleRate) noexcept
{
    Coefficients result {};

    // A corner at or above Nyquist makes the section unstable: at low host rates the
    // 20 kHz hi-preserve low-pass (and below 20 kHz even the 10 kHz shape shelf) would
    // blow up. The corner is held just under Nyquist instead; corners below that limit
    // go through untouched, so nothing changes at 44.1 kHz and above.
    const double f = std::min(frequency, 0.49 * sampleRate);

    // The corner in radians per sample: 10000 Hz at 48000 Hz gives about 1.309.
    const double w0 = f * 6.28318530718 / sampleRate;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    const double c = 0.3465735912322998; // ln 2 / 2, as a float

    // Stays 1 for the pass and band-pass types, whose formulas do not use A.
    double A = 1.0;
    double Qe;
    double alpha;

    if (type == 1 || type == 2)
    {
        // A is the square root of the linear gain: +3 dB gives about 1.189.
        A = std::pow(10.0, gainDb / 40.0);
        // Maps q from 0.2..12 onto a slope of 0.3..1.5, so q 1 gives about 0.381.
        const double slope = (q - 0.2) / 11.8 * 1.2 + 0.3;
        Qe = 1.0 / (2.0 * std::sinh(c / slope));
        // Solves the cookbook slope relation 1/Q² = (A + 1/A)(1/S − 1) + 2 for S, so the next
        // line's alpha comes back to sn / (2 Qe) up to rounding.
        const double S = 1.0 / ((1.0 / (Qe * Qe) - 2.0) / (A + 1.0 / A) + 1.0);
        alpha = sn / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
    }
    else
    {
        // Treats q as the divisor of c, so a larger q gives a larger Qe and a narrower section.
        Qe = 1.0 / (2.0 * std::sinh(c / q));
        alpha = sn / (2.0 * Qe);
        if (type == 0)
            A = std::pow(10.0, gainDb / 40.0);
    }

    double b0, b1, b2, a0, a1, a2;

    switch (type)
    {
        case 0: // peaking EQ
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * cs;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha / A;
            break;

        case 1: // low shelf
        {
            const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1.0) - (A - 1.0) * cs + sqrtA2alpha);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
            b2 = A * ((A + 1.0) - (A - 1.0) * cs - sqrtA2alpha);
            a0 = (A + 1.0) + (A - 1.0) * cs + sqrtA2alpha;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
            a2 = (A + 1.0) + (A - 1.0) * cs - sqrtA2alpha;
            break;
        }

        case 2: // high shelf
        {
            const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1.0) + (A - 1.0) * cs + sqrtA2alpha);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
            b2 = A * ((A + 1.0) + (A - 1.0) * cs - sqrtA2alpha);
            a0 = (A + 1.0) - (A - 1.0) * cs + sqrtA2alpha;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
            a2 = (A + 1.0) - (A - 1.0) * cs - sqrtA2alpha;
            break;
        }

        case 3: // low-pass
            b0 = (1.0 - cs) / 2.0;
            b1 = 1.0 - cs;
            b2 = (1.0 - cs) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case 4: // high-pass
            b0 = (1.0 + cs) / 2.0;
            b1 = -(1.0 + cs);
            b2 = (1.0 + cs) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case 5: // band-pass, 0 dB peak
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        // Covers every type above 5 and every negative type.
        default: // band-pass, peak gain Qe
            b0 = Qe * alpha;
            b1 = 0.0;
            b2 = -Qe * alpha;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;
    }

    // Divides all the others by a0 so that processSample can skip the a0 term.
    result[0] = a0;
    result[1] = a1 / a0;
    result[2] = a2 / a0;
    result[3] = b0 / a0;
    result[4] = b1 / a0;
    result[5] = b2 / a0;
    return result;
}

void BiquadRBJ::updateCoefficients() noexcept
{
    // Both channels get the same set, so left and right always filter alike.
    const Coefficients c = calcCoeffs(type, frequency, q, gainDb, sampleRate);
    channels[0].coefficients = c;
    channels[1].coefficients = c;
}

void BiquadRBJ::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Clears the memory so that values from the old rate do not feed the new coefficients.
    channels[0].state = {};
    channels[1].state = {};
    updateCoefficients();
}
} // namespace AudioDev::FilterIIR
