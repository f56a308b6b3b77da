#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Drives the plug-in the way a host does: creates it through createPluginFilter, negotiates
    the bus layout, prepares it, sets parameters through the host-facing parameter objects,
    feeds blocks under the callback lock, reads the latency and moves the state in and out.
*/
class HostStandIn
{
public:
    HostStandIn();
    ~HostStandIn();

    juce::AudioProcessor& getProcessor() { return *processor; }

    /** Asks for a main-bus layout with the given channel counts (0 disables a bus). */
    bool setChannelLayout (int numInputChannels, int numOutputChannels);

    void prepare (double sampleRate, int maximumBlockSize);

    /** The host-facing parameter with this ID, or null. */
    juce::AudioProcessorParameterWithID* findParameter (const juce::String& parameterID) const;

    /** Sets a parameter from a real-world value; false when the ID is unknown. */
    bool setParameter (const juce::String& parameterID, float realValue);

    /** Sets a parameter from a text, as a host's text field does; false when the ID is unknown. */
    bool setParameterText (const juce::String& parameterID, const juce::String& text);

    /** The real-world value of a parameter (0 when unknown). */
    float getParameter (const juce::String& parameterID) const;

    /** Processes one block in place, holding the callback lock as a wrapper does. */
    void processBlock (juce::AudioBuffer<float>& buffer);

    int getLatency() const { return processor->getLatencySamples(); }

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    struct RenderResult
    {
        juce::AudioBuffer<float> output;
        int latency = 0;
    };

    /** Renders a whole signal through the plug-in in blocks of the given size. The reported
        latency is compensated: the output lines up with the input and has its length. */
    RenderResult render (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize);

private:
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::MidiBuffer midi;
};
