#include "ParameterManager.h"
#include "OutsideNumbers.h"

#include <cmath>

const juce::Identifier ParameterManager::COMPONENT_PARAM_ID ("COMPONENT_PARAM_ID");

namespace
{
constexpr int maxTrackedParameters = 64;
}

ParameterManager::ParameterManager()
{
    // The pending list keeps its storage, so queueing never allocates after the first changes.
    pendingIDs.ensureStorageAllocated (maxTrackedParameters);
}

ParameterManager::~ParameterManager()
{
    if (apvts != nullptr)
        for (auto& id : registrationOrder)
            apvts->removeParameterListener (id, this);
}

void ParameterManager::addParam (ParamData data)
{
    jassert (apvts == nullptr);

    // A text that gives no usable number (not finite, or more than the number reader can take)
    // stands for the default.
    if (! data.textToValue)
        data.textToValue = [fallback = data.defaultValue] (const juce::String& text)
        { return (float) OutsideNumbers::read (text).value_or ((double) fallback); };

    auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                          .withLabel (data.label)
                          .withStringFromValueFunction ([record = data] (float value, int)
                                                        { return record.valueToText (value, 100); })
                          .withValueFromStringFunction (data.textToValue)
                          .withMeta (data.isMeta)
                          .withAutomatable (data.isAutomatable)
                          .withDiscrete (data.isDiscrete)
                          .withCategory ((juce::AudioProcessorParameter::Category) data.category)
                          .withBoolean (false);

    // Every value on its way into the parameter passes the range's snap last: a host's normalised
    // value, a real-world value from the state tree, setRawValue() or a text. A value that is not
    // a number stops there and the parameter takes its default. Infinities need nothing: the
    // framework clamps normalised values into 0..1, and the snap clamps real-world ones to the
    // end they point to.
    const auto& plain = data.range;
    juce::NormalisableRange<float> range (
        plain.start, plain.end,
        [plain] (float, float, float proportion) { return plain.convertFrom0to1 (proportion); },
        [plain] (float, float, float value) { return plain.convertTo0to1 (value); },
        [plain, fallback = data.defaultValue] (float, float, float value)
        { return plain.snapToLegalValue (std::isnan (value) ? fallback : value); });
    range.interval = plain.interval; // for the host's step count and the controls
    range.skew = plain.skew;
    range.symmetricSkew = plain.symmetricSkew;

    layout.add (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID (data.paramID), data.name, range, data.defaultValue, attributes));

    const auto id = data.paramID;
    params.emplace (id, std::move (data));

    if (! registrationOrder.contains (id))
        registrationOrder.add (id);

    if (! pendingIDs.contains (id))
        pendingIDs.add (id);
}

void ParameterManager::attachToState()
{
    jassert (apvts != nullptr);
    jassert (registrationOrder.size() <= maxTrackedParameters);

    for (int i = 0; i < registrationOrder.size(); ++i)
        slots[registrationOrder[i]] = { apvts->getRawParameterValue (registrationOrder[i]), i };

    for (auto& id : registrationOrder)
        apvts->addParameterListener (id, this);
}

void ParameterManager::parameterChanged (const juce::String& parameterID, float)
{
    bool locked = pendingLock.tryEnter();

    while (! locked)
    {
        if (busy.exchange (true))
        {
            // The list is being drained (or another thread is retrying right now): leave a mark
            // that the next drain picks up instead of waiting.
            const auto slot = slots.find (parameterID);

            if (slot != slots.end())
                missedChanges.fetch_or ((juce::uint64) 1 << slot->second.index);

            return;
        }

        locked = pendingLock.tryEnter();
        busy.store (false);
    }

    if (! pendingIDs.contains (parameterID))
        pendingIDs.add (parameterID);

    pendingLock.exit();
}

void ParameterManager::runHandler (const juce::String& parameterID)
{
    const auto record = params.find (parameterID);

    if (record == params.end() || ! record->second.onChange)
        return;

    const auto slot = slots.find (parameterID);

    if (slot == slots.end() || slot->second.value == nullptr)
        return;

    // A parameter only ever holds a number (see addParam()).
    record->second.onChange (slot->second.value->load());
}

void ParameterManager::drainPendingChanges()
{
    if (! pendingLock.tryEnter())
        return;

    if (busy.exchange (true))
    {
        pendingLock.exit();
        return;
    }

    const auto missed = missedChanges.exchange (0);
    const auto numPending = pendingIDs.size();

    for (int i = 0; i < numPending; ++i)
        runHandler (pendingIDs[i]);

    if (missed != 0)
    {
        for (int i = 0; i < registrationOrder.size(); ++i)
        {
            const auto& id = registrationOrder.getReference (i);

            if ((missed & ((juce::uint64) 1 << i)) != 0 && ! pendingIDs.contains (id))
                runHandler (id);
        }
    }

    pendingIDs.clearQuick();
    busy.store (false);
    pendingLock.exit();
}

void ParameterManager::setRawValue (const juce::String& parameterID, float value)
{
    if (apvts == nullptr)
        return;

    if (auto* parameter = apvts->getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
