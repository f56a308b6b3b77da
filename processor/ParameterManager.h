#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

/**
    Registry of the plug-in's host parameters and the queue that brings their changes to the
    audio thread.

    Every parameter is described by a ParamData record. addParam() turns a record into an
    AudioProcessorValueTreeState parameter; once the processor has built the value-tree state,
    the manager listens to every parameter. A change only records the parameter's ID; the audio
    thread calls drainPendingChanges() at the start of every block, which runs each recorded
    parameter's onChange handler once with the parameter's current value. Neither side ever
    waits for the other: the pending list is only try-locked.
*/
class ParameterManager : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct ParamData
    {
        juce::String name;
        juce::String paramID;
        juce::String label;
        juce::StringArray choices;
        juce::NormalisableRange<float> range;
        float defaultValue = 0.0f;
        std::function<juce::String (float value, int maximumLength)> valueToText;
        std::function<float (const juce::String& text)> textToValue;
        bool isMeta = false;
        bool isAutomatable = true;
        bool isDiscrete = false;
        int category = juce::AudioProcessorParameter::genericParameter;
        std::function<void (float value)> onChange;
    };

    ParameterManager();
    ~ParameterManager() override;

    /** Registers one parameter; only before the value-tree state exists. */
    void addParam (ParamData data);

    /** To be called once, right after apvts has been created from the layout: registers the
        manager as listener of every parameter and looks up where their values live. */
    void attachToState();

    /** Records a change; called by the value-tree state on the thread that made the change. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Runs the handlers of every pending parameter. Audio thread only, at the start of a block.
        Never blocks: when the queue is in use the changes stay pending for the next block. */
    void drainPendingChanges();

    /** Sets a registered parameter from a real-world value, notifying the host and all
        listeners. Message thread. An ID that is not registered is ignored. */
    void setRawValue (const juce::String& parameterID, float value);

    /** Component property that names the parameter a control is bound to. */
    static const juce::Identifier COMPONENT_PARAM_ID;

    std::atomic<bool> busy { false };
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;
    juce::StringArray pendingIDs;
    std::map<juce::String, ParamData> params;
    juce::CriticalSection pendingLock;

private:
    /** Where the value-tree state keeps each parameter's value, and the parameter's bit in
        missedChanges; filled by attachToState() and read-only afterwards. */
    struct ValueSlot
    {
        std::atomic<float>* value = nullptr;
        int index = -1;
    };

    std::map<juce::String, ValueSlot> slots;
    juce::StringArray registrationOrder;

    /** A change that could not be queued because the list was in use (a drain was running, or
        another thread was retrying at the same moment) sets its parameter's bit here; the next
        drain runs that handler too, so no change is ever lost for good. */
    std::atomic<juce::uint64> missedChanges { 0 };

    void runHandler (const juce::String& parameterID);

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};
