#pragma once

// Per-sample processing interface of the compressor engine.
//
// The processor prepares the engine with init() for the oversampled rate and
// initDownsampled() for the host rate, then calls process() on every oversampled
// sample and processDownsampled() on every host-rate sample, in place and in
// double precision.
class Effect
{
public:
    virtual void init(double sampleRate) = 0;
    virtual void initDownsampled(double /*sampleRate*/) {}
    virtual void process(double& left, double& right, int numChannels) = 0;
    virtual void processDownsampled(double& /*left*/, double& /*right*/, int /*numChannels*/) {}

protected:
    // Engines are owned by value; never delete one through this interface.
    ~Effect() = default;
};
