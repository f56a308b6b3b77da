// Saved state: the host chunk / preset blob, the preset-load callback and the stored default
// state kept in the settings file.
#include "PluginProcessor.h"

namespace
{
const juce::Identifier scaleKey ("scale_fac_id");
const juce::Identifier panelKey ("adv_panel");

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes, const juce::String& stateType)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return {};

    return xml;
}
}

void TemplateEffectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The framework copies parameter values into the tree on a timer; bring them up to date
    // first, so that a chunk taken right after an automation move does not miss it.
    parameterManager.apvts->copyState();

    auto state = parameterManager.apvts->state;
    const bool panelWasOpen = state.getProperty (panelKey, false);
    const bool saving = presetManager != nullptr && presetManager->isSaving.load();

    // Presets always store the tweak panel closed; host chunks keep it as it is.
    if (saving)
        state.setProperty (panelKey, false, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);

    if (presetManager != nullptr && presetManager->isSaving.load())
        state.setProperty (panelKey, panelWasOpen, nullptr);
}

void TemplateEffectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = parseStateBlob (data, sizeInBytes, stateType))
        parameterManager.apvts->replaceState (juce::ValueTree::fromXml (*xml));
}

void TemplateEffectAudioProcessor::presetLoadCallback (const void* data, int sizeInBytes)
{
    auto& apvts = *parameterManager.apvts;

    const bool hadScale = apvts.state.hasProperty (scaleKey);
    const auto scale = (float) (double) apvts.state.getProperty (scaleKey);
    const bool help = apvts.state.getProperty (helpID, false);
    auto xml = parseStateBlob (data, sizeInBytes, stateType);
    const float oversamplingValue = apvts.getRawParameterValue (oversampleParam.paramID)->load();

    if (xml != nullptr)
        apvts.replaceState (juce::ValueTree::fromXml (*xml));

    parameterManager.setRawValue (oversampleParam.paramID, oversamplingValue);

    // A state without a window scale keeps none: the editor then opens at its default size
    // instead of at a scale of 0.
    if (hadScale)
        apvts.state.setProperty (scaleKey, (double) scale, nullptr);
    else
        apvts.state.removeProperty (scaleKey, nullptr);

    apvts.state.setProperty (helpID, help, nullptr);
}

juce::ValueTree TemplateEffectAudioProcessor::findStoredDefaultState()
{
    const juce::ScopedReadLock lock (preferences.lock);
    return preferences.tree.getChildWithName (stateType);
}

void TemplateEffectAudioProcessor::loadFromDefault()
{
    const auto stored = findStoredDefaultState();

    if (! stored.isValid())
        return;

    auto state = parameterManager.apvts->state;
    state.copyPropertiesAndChildrenFrom (stored, nullptr);
    state.setProperty (scaleKey, (double) 0.93f, nullptr);
}

void TemplateEffectAudioProcessor::saveAsDefault()
{
    const auto stored = findStoredDefaultState();

    if (stored.isValid())
        preferences.tree.removeChild (stored, nullptr);

    preferences.tree.appendChild (parameterManager.apvts->state.createCopy(), nullptr);
}
