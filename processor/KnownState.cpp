#include "KnownState.h"
#include "OutsideNumbers.h"
#include "PresetManager.h"
#include "StateLimits.h"

#include <map>
#include <optional>

namespace
{
const juce::Identifier scaleKey ("scale_fac_id");
const juce::Identifier panelKey ("adv_panel");
const juce::Identifier helpKey ("helpID");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");

enum class Meaning
{
    number,
    onOff
};

/** Whether the value is written in a few bytes as it stands. */
bool isSmall (const juce::var& value)
{
    if (value.isString())
        return value.toString().getNumBytesAsUTF8() <= StateLimits::maxNumberTextBytes;

    return value.isVoid() || value.isBool() || value.isInt() || value.isInt64() || value.isDouble();
}

/** The value to keep for an entry that the plug-in reads as a number or a switch: nothing for a
    number that cannot be read safely, which then counts as missing. */
std::optional<juce::var> keptValue (const juce::var& value, Meaning meaning)
{
    if (! OutsideNumbers::read (value))
        return std::nullopt;

    if (isSmall (value))
        return value;

    return meaning == Meaning::number ? juce::var ((double) value) : juce::var ((bool) value);
}

/** The record of the current preset with its path and category as text, or an invalid tree when
    either is longer than any that the plug-in records. */
juce::ValueTree keptRecord (const juce::ValueTree& record)
{
    juce::ValueTree kept (PresetManager::CurrPresetTreeId);

    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto name = record.getPropertyName (i);

        if (name == PresetManager::CurrPresetFileId || name == PresetManager::CurrPresetCatId)
            kept.setProperty (name, record[name].toString(), nullptr);
    }

    if (! PresetManager::isPossibleRecord (kept[PresetManager::CurrPresetFileId].toString(),
                                           kept[PresetManager::CurrPresetCatId].toString()))
        return {};

    return kept;
}

/** The child that gives the parameter its value, as the plug-in writes one. */
juce::ValueTree keptParameter (const juce::String& parameterID, const juce::ValueTree& child)
{
    juce::ValueTree kept (parameterType);
    kept.setProperty (idKey, parameterID, nullptr);

    if (child.hasProperty (valueKey))
        if (const auto value = keptValue (child[valueKey], Meaning::number))
            kept.setProperty (valueKey, *value, nullptr);

    return kept;
}
} // namespace

namespace KnownState
{
juce::ValueTree of (const juce::ValueTree& state, const juce::StringArray& parameterIDs)
{
    if (! state.isValid())
        return {};

    juce::ValueTree kept (state.getType());

    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName (i);

        if (name != scaleKey && name != panelKey && name != helpKey)
            continue;

        if (const auto value = keptValue (state[name], name == scaleKey ? Meaning::number : Meaning::onOff))
            kept.setProperty (name, *value, nullptr);
    }

    // The framework connects a parameter to every child, of any type, whose "id" names it, one
    // after the other: the last one's value is the one it takes.
    std::map<juce::String, int> lastNaming;

    for (int i = 0; i < state.getNumChildren(); ++i)
        if (const auto id = state.getChild (i)[idKey]; id.isString() && parameterIDs.contains (id.toString()))
            lastNaming[id.toString()] = i;

    const auto record = state.getChildWithName (PresetManager::CurrPresetTreeId);

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);

        if (const auto id = child[idKey]; id.isString())
            if (const auto found = lastNaming.find (id.toString()); found != lastNaming.end() && found->second == i)
                kept.appendChild (keptParameter (found->first, child), nullptr);

        if (child == record)
            if (const auto keptRecordChild = keptRecord (record); keptRecordChild.isValid())
                kept.appendChild (keptRecordChild, nullptr);
    }

    return kept;
}
} // namespace KnownState
