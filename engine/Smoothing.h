#pragma once

#include <cmath>

namespace AudioDev::Smoothing
{
// Per-sample coefficient of a one-pole smoother that leaves exp(logResidual) of a step
// after timeMs. A time of exactly 0 means "jump at once".
inline double smoothingCoefficient(double timeMs, double logResidual, double sampleRate) noexcept
{
    if (timeMs == 0.0)
        return 1.0;
    return 1.0 - std::exp(logResidual / (timeMs * 0.001 * sampleRate));
}

// One-pole smoother toward a target. Once it stops moving (a step lands exactly on the
// value before the last one) it snaps onto the target, so a settled smoother compares
// equal to its target.
template <typename T>
class SmootherGeneric final
{
public:
    // Class defaults: 500 ms, coefficient 1 (not yet computed), current 0.
    SmootherGeneric() noexcept = default;

    // A smoother of the given time starting at the given value, with its coefficient
    // computed for 44100 Hz until init() is called.
    SmootherGeneric(T initialTimeMs, T initialValue) noexcept
        : timeMs(initialTimeMs), current(initialValue)
    {
        coefficient = smoothingCoefficient(timeMs, logResidual, sampleRate);
        rearm();
    }

    virtual void init(double newSampleRate)
    {
        sampleRate = newSampleRate;
        coefficient = smoothingCoefficient(timeMs, logResidual, sampleRate);
        rearm();
    }

    void setTimeMs(T t) noexcept
    {
        timeMs = t;
        coefficient = smoothingCoefficient(timeMs, logResidual, sampleRate);
        rearm();
    }

    void setCurrent(T v) noexcept
    {
        current = v;
        previous = (v == T(0)) ? T(1) : -v;
    }

    T next(T target) noexcept
    {
        const T v = current + (target - current) * coefficient;
        if (v == previous)
        {
            current = previous = target;
            return target;
        }
        previous = current;
        current = v;
        return v;
    }

    T sampleRate = T(44100);
    T timeMs = T(500);
    T coefficient = T(1);
    T current = T(0);
    T previous = T(-1);
    T logResidual = T(-4.605);

private:
    // Makes previous differ from current so that the next step cannot snap by accident.
    void rearm() noexcept { previous = (current != T(0)) ? -current : T(1); }
};

// One-pole level follower with separate rise (attack) and fall (release) times. Change
// the times through setAttackMs / setReleaseMs so that their coefficients follow.
class AttackReleaseSmoother
{
public:
    AttackReleaseSmoother(double rate, double attackTimeMs, double releaseTimeMs, double initialState,
                          double residual) noexcept
        : sampleRate(rate), attackMs(attackTimeMs), releaseMs(releaseTimeMs), state(initialState),
          logResidual(residual)
    {
        attackCoefficient = smoothingCoefficient(attackMs, logResidual, sampleRate);
        releaseCoefficient = smoothingCoefficient(releaseMs, logResidual, sampleRate);
    }

    // Stores the rate and recomputes both coefficients; the state carries on.
    void init(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        attackCoefficient = smoothingCoefficient(attackMs, logResidual, sampleRate);
        releaseCoefficient = smoothingCoefficient(releaseMs, logResidual, sampleRate);
    }

    void setAttackMs(double t) noexcept
    {
        attackMs = t;
        attackCoefficient = smoothingCoefficient(attackMs, logResidual, sampleRate);
    }

    void setReleaseMs(double t) noexcept
    {
        releaseMs = t;
        releaseCoefficient = smoothingCoefficient(releaseMs, logResidual, sampleRate);
    }

    double next(double input) noexcept
    {
        if (input > state)
            state += (input - state) * attackCoefficient;
        else if (input < state)
            state += (input - state) * releaseCoefficient;
        return state;
    }

    double sampleRate;
    double attackMs;
    double releaseMs;
    double attackCoefficient = 1.0;
    double releaseCoefficient = 1.0;
    double state;
    double logResidual;
};
} // namespace AudioDev::Smoothing
