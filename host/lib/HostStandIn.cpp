/*
 * Wraps one plug-in processor made by createPluginFilter and drives it the way a host does. The
 * expected order is setChannelLayout, then prepare, then parameter changes, then processBlock or
 * render; render calls prepare itself. Parameters are looked up by ID and changed inside begin/end
 * gesture pairs, so the processor receives them as it would from a host. render cuts a whole
 * signal into blocks, pads it with silence, and trims the output by the reported latency.
 */
#include "HostStandIn.h"

// Defined by the plug-in. It returns a new processor, which the unique_ptr member owns from
// construction on.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

HostStandIn::HostStandIn()
    : processor (createPluginFilter())
{
}

HostStandIn::~HostStandIn()
{
    // Balances the prepareToPlay call made in prepare.
    if (processor != nullptr)
        processor->releaseResources();
}

bool HostStandIn::setChannelLayout (int numInputChannels, int numOutputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    // A count of 0 gives the disabled set. The result is false when the processor refuses the
    // combination.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputChannels));
    return processor->setBusesLayout (layout);
}

void HostStandIn::prepare (double sampleRate, int maximumBlockSize)
{
    // Runs before prepareToPlay so that the processor's getSampleRate and getBlockSize already
    // report the new values while it prepares.
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
}

juce::AudioProcessorParameterWithID* HostStandIn::findParameter (const juce::String& parameterID) const
{
    // Linear search that returns the first match. Parameters that carry no ID are skipped.
    for (auto* parameter : processor->getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withID->paramID == parameterID)
                return withID;

    return nullptr;
}

bool HostStandIn::setParameter (const juce::String& parameterID, float realValue)
{
    // Needs a ranged parameter because it converts from real units; a parameter that has an ID but
    // no range returns false, just like an unknown ID.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (findParameter (parameterID));

    if (parameter == nullptr)
        return false;

    parameter->beginChangeGesture();
    // With a linear range of -24 to 24, for example, a real value of 12 becomes 0.75.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    parameter->endChangeGesture();
    return true;
}

bool HostStandIn::setParameterText (const juce::String& parameterID, const juce::String& text)
{
    auto* parameter = findParameter (parameterID);

    if (parameter == nullptr)
        return false;

    parameter->beginChangeGesture();
    // The parameter parses the text its own way, so units and words it prints are accepted.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    parameter->endChangeGesture();
    return true;
}

float HostStandIn::getParameter (const juce::String& parameterID) const
{
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (findParameter (parameterID)))
        return parameter->convertFrom0to1 (parameter->getValue());

    // Also returned for a parameter that has an ID but no range.
    return 0.0f;
}

void HostStandIn::processBlock (juce::AudioBuffer<float>& buffer)
{
    // Held for the whole call, so the suspended check and the processing see the same state.
    const juce::ScopedLock lock (processor->getCallbackLock());

    // Cleared on every block, so MIDI the processor left in the buffer is never fed back on the
    // next block.
    midi.clear();

    if (processor->isSuspended())
        buffer.clear();
    else
        processor->processBlock (buffer, midi);
}

juce::MemoryBlock HostStandIn::getState()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void HostStandIn::setState (const juce::MemoryBlock& state)
{
    processor->setStateInformation (state.getData(), (int) state.getSize());
}

HostStandIn::RenderResult HostStandIn::render (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize)
{
    // The working buffer is as wide as the wider side of the layout.
    const int numChannels = juce::jmax (processor->getTotalNumInputChannels(),
                                        processor->getTotalNumOutputChannels());
    const int length = input.getNumSamples();

    prepare (sampleRate, blockSize);

    // The latency is only known once the first block has applied the parameters, so the input
    // is padded with enough silence for any oversampling factor and trimmed afterwards.
    const int padding = 4096;
    juce::AudioBuffer<float> work (numChannels, length + padding);
    work.clear();

    for (int ch = 0; ch < numChannels; ++ch)
        work.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, length);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    int end = work.getNumSamples();

    for (int start = 0; start < end; start += blockSize)
    {
        // The last block may be shorter than blockSize.
        const int n = juce::jmin (blockSize, end - start);
        // Reuses the existing memory, since n never exceeds blockSize.
        block.setSize (numChannels, n, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, work, ch, start, n);

        processBlock (block);

        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom (ch, start, block, ch, 0, n);

        // Only as much silence as the latency is needed to flush the input through.
        end = juce::jmin (work.getNumSamples(), length + juce::jlimit (0, padding, getLatency()));
    }

    RenderResult result;
    // Clamped to the padding so the read below stays inside the work buffer. With a latency of 64,
    // output sample 0 comes from work sample 64.
    result.latency = juce::jlimit (0, padding, getLatency());
    result.output.setSize (input.getNumChannels(), length);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        result.output.copyFrom (ch, 0, work, juce::jmin (ch, numChannels - 1), result.latency, length);

    return result;
}
