#pragma once

// Shared helpers of the preset tests: a small processor with a parameter state of type
// "QUMA_2", a listener that records what it hears, and helpers that lay out preset folders.

#include "PresetManager.h"
#include "StubProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace PresetTest
{
inline const juce::String extension { ".zubo" };

/** A processor with three parameters whose state blob is the parameter state as JUCE binary
    XML, like the plug-in's own. */
class FakeProcessor : public StubProcessor
{
public:
    FakeProcessor()
        : StubProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          apvts (*this, nullptr, "QUMA_2", createLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "a", "b", "c" }, 0));
        return layout;
    }

    float value (const juce::String& id) const { return apvts.getRawParameterValue (id)->load(); }

    void setValue (const juce::String& id, float realValue)
    {
        auto* param = apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (realValue));
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        if (onGetState)
            onGetState();

        ++stateRequests;

        if (auto xml = apvts.copyState().createXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        ++stateRestores;

        if (auto xml = getXmlFromBinary (data, sizeInBytes))
            if (xml->getTagName().equalsIgnoreCase ("QUMA_2"))
                apvts.replaceState (juce::ValueTree::fromXml (*xml));
    }

    juce::AudioProcessorValueTreeState apvts;
    std::function<void()> onGetState;
    int stateRequests = 0;
    int stateRestores = 0;
};

/** A state blob with the given gain, optionally recording a current preset. */
inline juce::MemoryBlock makeBlob (float gain, const juce::File& currentFile = {}, const juce::String& currentCategory = {})
{
    juce::ValueTree state ("QUMA_2");
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "gain", nullptr).setProperty ("value", gain, nullptr), nullptr);

    if (currentCategory.isNotEmpty())
        state.appendChild (juce::ValueTree (PresetManager::CurrPresetTreeId)
                               .setProperty (PresetManager::CurrPresetFileId, currentFile.getFullPathName(), nullptr)
                               .setProperty (PresetManager::CurrPresetCatId, currentCategory, nullptr),
                           nullptr);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    return blob;
}

/** Writes a preset file (creating its folders) holding a state with the given gain. */
inline juce::File writePreset (const juce::File& folder, const juce::String& relativePath, float gain = 0.5f)
{
    const auto file = folder.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    const auto blob = makeBlob (gain);
    EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
    return file;
}

/** A fresh, empty preset folder below the test data folder. */
inline juce::File freshPresetFolder()
{
    TestSupport::clearDataFolder();
    return TestSupport::getDataFolder().getChildFile ("ZUBO Audio/presets/QUMA-2");
}

struct RecordingListener : public PresetManager::PresetManagerListener
{
    void presetChanged (const PresetManager::Preset& preset) override { changes.push_back (preset); }

    void presetListChanged() override
    {
        ++listChanges;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
    }

    std::vector<PresetManager::Preset> changes;
    std::atomic<int> listChanges { 0 };
    std::atomic<bool> offMessageThread { false };
};

/** A processor with its preset manager, torn down the way the plug-in does it: scanner
    clients removed and the thread stopped, then the manager, then the processor. */
struct Rig
{
    explicit Rig (const juce::File& folder, bool startScanner = false)
    {
        manager = std::make_unique<PresetManager> (&scanner, &processor, &processor.apvts, folder, extension);

        if (startScanner)
            scanner.startThread();
    }

    ~Rig()
    {
        while (auto* client = scanner.getClient (0))
            scanner.removeTimeSliceClient (client);

        scanner.stopThread (1000);
        manager.reset();
    }

    juce::ValueTree currentPresetRecord() const { return processor.apvts.state.getChildWithName (PresetManager::CurrPresetTreeId); }

    juce::TimeSliceThread scanner { "Preset Scanner Thread" };
    FakeProcessor processor;
    std::unique_ptr<PresetManager> manager;
};

/** Category names of the index, in index order. */
inline juce::StringArray categoryNames (const PresetManager& manager)
{
    return manager.getCategoryNames();
}

/** "Category/Name" of each preset. */
inline juce::StringArray describe (const juce::Array<PresetManager::Preset>& presets)
{
    juce::StringArray result;

    for (const auto& preset : presets)
        result.add (preset.category.toString() + "/" + preset.name.toString());

    return result;
}

inline juce::String describe (const PresetManager::Preset& preset)
{
    return preset.category.toString() + "/" + preset.name.toString();
}
} // namespace PresetTest

namespace PresetTest
{
/** A mouse event at a point of the component, as the main mouse would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int clicks = 1,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false };
}

/** The component painted at scale 1 into an ARGB image of its size. */
inline juce::Image paintedImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}
/** The smallest rectangle holding every pixel that is not fully transparent (empty when none). */
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
} // namespace PresetTest
