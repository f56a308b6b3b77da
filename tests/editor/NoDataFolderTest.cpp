// A machine without a usable home folder gives the plug-in no data folder: presets and the stored
// default are off, and the editor says so when the user asks for them.
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (NoDataFolder, SavingOrLoadingAPresetAndSavingTheDefaultSayWhyTheyAreOff)
{
    TemplateEffectAudioProcessor processor { juce::File() };
    const std::unique_ptr<TemplateEffectAudioProcessorEditor> editor (
        dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    auto& view = editor->getMainView();
    juce::StringArray shown;
    view.showWarning = [&shown] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

    view.savePresetButton.onClick();
    view.loadPresetButton.onClick();
    view.saveDefaultButton.onClick();

    const juce::String why ("Presets and the default state are off: there is no home folder (set HOME to one).");
    EXPECT_EQ (shown.joinIntoString ("\n"), "Preset not saved: " + why + "\nPreset not loaded: " + why + "\nDefault not saved: " + why);
}
