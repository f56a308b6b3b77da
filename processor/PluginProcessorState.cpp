// Saved state: the host chunk / preset blob, the preset-load callback and the stored default
// state kept in the settings file.
#include "PluginProcessor.h"
#include "KnownState.h"
#include "StateLimits.h"
#include "XmlPreflight.h"

#include <cstring>

namespace
{
const juce::Identifier scaleKey ("scale_fac_id");
const juce::Identifier panelKey ("adv_panel");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier parameterIdKey ("id");
}

juce::ValueTree TemplateEffectAudioProcessor::knownStateOf (const juce::ValueTree& state) const
{
    juce::StringArray parameterIDs;

    for (const auto& entry : parameterManager.params)
        parameterIDs.add (entry.first);

    return KnownState::of (state, parameterIDs);
}

std::unique_ptr<juce::XmlElement> TemplateEffectAudioProcessor::parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    // JUCE's XML parser can run past the end of text that is not valid UTF-8, and can hang or
    // overflow its stack on text that is not plain, well-formed XML, or take time out of all
    // proportion to its size, so the text is checked before it reaches it. Blobs written by the
    // plug-in always pass.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;

    // The text that JUCE would read: far more than any state of ours is not read at all.
    const auto span = (size_t) juce::jmin (sizeInBytes - 8, length);

    if (length <= 0 || span > StateLimits::maxTextBytes)
        return {};

    // The parser reads the text up to its first zero byte, if there is one within it.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, span));
    const auto textBytes = zero != nullptr ? (size_t) (zero - text) : span;

    if (! juce::CharPointer_UTF8::isValidString (text, (int) span) || ! XmlPreflight::accepts (text, textBytes))
        return {};

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("QUMA_2"))
        return {};

    return xml;
}

void TemplateEffectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A private copy, taken under the state lock and JUCE's own lock (copyState() also brings
    // the parameter values in the tree up to date, which the framework otherwise does on a
    // timer, so that a chunk taken right after an automation move does not miss it). Nobody
    // else can change the copy, so it is turned into XML after both locks are let go.
    // Whether this is a preset save is read in the same hold: a save that starts on another
    // thread once the lock is let go must not change a host's chunk.
    juce::ValueTree state;
    bool forPreset = false;
    {
        const StateLock::ScopedLockType locked (stateLock);
        state = parameterManager.apvts->copyState();
        forPreset = presetManager != nullptr && presetManager->isSaving.load();
    }

    // Presets always store the tweak panel closed; host chunks keep it as it is.
    if (forPreset)
        state.setProperty (panelKey, false, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TemplateEffectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = parseStateBlob (data, sizeInBytes))
    {
        const auto loaded = knownStateOf (juce::ValueTree::fromXml (*xml));
        const StateLock::ScopedLockType locked (stateLock);
        parameterManager.apvts->replaceState (loaded);
    }
}

void TemplateEffectAudioProcessor::presetLoadCallback (const void* data, int sizeInBytes)
{
    if (const auto putInPlace = preparePresetLoad (data, sizeInBytes))
        putInPlace();
}

std::function<void()> TemplateEffectAudioProcessor::preparePresetLoad (const void* data, int sizeInBytes)
{
    // Parsed before the state lock is taken, so that nobody waits for the lock meanwhile.
    auto xml = parseStateBlob (data, sizeInBytes);

    // Bytes that are no state of this plug-in load nothing.
    if (xml == nullptr)
        return {};

    return [this, loaded = knownStateOf (juce::ValueTree::fromXml (*xml))] { putPresetInPlace (loaded); };
}

void TemplateEffectAudioProcessor::putPresetInPlace (const juce::ValueTree& loaded)
{
    auto& apvts = *parameterManager.apvts;
    const StateLock::ScopedLockType locked (stateLock);

    const bool hadScale = apvts.state.hasProperty (scaleKey);
    const auto scale = (float) (double) apvts.state.getProperty (scaleKey);
    const bool help = apvts.state.getProperty (helpID, false);
    const float oversamplingValue = apvts.getRawParameterValue (oversampleParam.paramID)->load();

    // Bytes that were no state of this plug-in replace nothing.
    if (loaded.isValid())
        apvts.replaceState (loaded);

    parameterManager.setRawValue (oversampleParam.paramID, oversamplingValue);

    // A state without a window scale keeps none: the editor then opens at its default size
    // instead of at a scale of 0.
    if (hadScale)
        apvts.state.setProperty (scaleKey, (double) scale, nullptr);
    else
        apvts.state.removeProperty (scaleKey, nullptr);

    apvts.state.setProperty (helpID, help, nullptr);
}

juce::var TemplateEffectAudioProcessor::getStateProperty (const juce::Identifier& key, const juce::var& fallback) const
{
    const StateLock::ScopedLockType locked (stateLock);
    return parameterManager.apvts->state.getProperty (key, fallback);
}

void TemplateEffectAudioProcessor::setStateProperty (const juce::Identifier& key, const juce::var& value)
{
    const StateLock::ScopedLockType locked (stateLock);
    parameterManager.apvts->state.setProperty (key, value, nullptr);
}

std::optional<juce::var> TemplateEffectAudioProcessor::getStatePropertyIfFree (const juce::Identifier& key, const juce::var& fallback) const
{
    const StateLock::ScopedTryLockType locked (stateLock);

    if (! locked.isLocked())
        return std::nullopt;

    return parameterManager.apvts->state.getProperty (key, fallback);
}

bool TemplateEffectAudioProcessor::setStatePropertyIfFree (const juce::Identifier& key, const juce::var& value)
{
    const StateLock::ScopedTryLockType locked (stateLock);

    if (! locked.isLocked())
        return false;

    parameterManager.apvts->state.setProperty (key, value, nullptr);
    return true;
}

juce::ValueTree TemplateEffectAudioProcessor::findStoredDefaultState()
{
    const juce::ScopedReadLock lock (preferences.lock);
    return preferences.tree.getChildWithName (stateType);
}

void TemplateEffectAudioProcessor::loadFromDefault()
{
    // The settings file is as much outside our control as a host chunk.
    auto stored = knownStateOf (findStoredDefaultState());

    if (! stored.isValid())
        return;

    // A parameter that the stored default leaves out takes its default, as in a restored chunk,
    // and has its entry in the state like every other (without one, its value would be missing
    // from every state written afterwards).
    for (const auto& [id, record] : parameterManager.params)
        if (! stored.getChildWithProperty (parameterIdKey, id).isValid())
            stored.appendChild (juce::ValueTree (parameterType).setProperty (parameterIdKey, id, nullptr), nullptr);

    const StateLock::ScopedLockType locked (stateLock);
    auto state = parameterManager.apvts->state;
    state.copyPropertiesAndChildrenFrom (stored, nullptr);
    state.setProperty (scaleKey, (double) 0.93f, nullptr);
}

juce::Result TemplateEffectAudioProcessor::saveAsDefault()
{
    // copyState() brings the parameter values in the tree up to date first (the framework copies
    // them there on a timer), so a change made just before the click is not lost.
    juce::ValueTree copy;
    {
        const StateLock::ScopedLockType locked (stateLock);
        copy = parameterManager.apvts->copyState();
    }

    // Stored as the state type itself, which a new instance looks for, also when the state took
    // the letter case of a loaded one.
    juce::ValueTree stored (stateType);
    stored.copyPropertiesAndChildrenFrom (copy, nullptr);

    // One change and one write: the settings file never goes without a stored default.
    return preferences.storeChild (stored);
}
