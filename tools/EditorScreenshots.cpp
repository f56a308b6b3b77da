// The real editor in the states a user meets first, each painted by its own components into a PNG
// at window size. A private data folder stands in for the user's, holding a few presets so that
// the browser has something to list; nothing of the user's own is read or written.
#include "PlatformPaths.h"
#include "PluginEditor.h"
#include "Screenshots.h"

#include <cmath>

namespace
{
const juce::Identifier panelKey ("adv_panel");

/** A processor that has compressed a few seconds of a loud tone, so that the pad's graphs glow. */
std::unique_ptr<TemplateEffectAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<TemplateEffectAudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.8f * (float) std::sin (0.03 * (block * 512 + i)));

        processor->processBlock (buffer, midi);
    }

    return processor;
}

/** A few presets in two categories, written the way the plug-in writes them. */
void writePresets (TemplateEffectAudioProcessor& processor)
{
    const char* const names[][2] = {
        { "Factory Presets", "Gentle Glue" }, { "Factory Presets", "Drum Bus Smash" },
        { "Factory Presets", "Vocal Lift" },  { "Factory Presets", "Bass Tamer" },
        { "User", "My Mix Bus" },
    };

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    for (const auto& [category, name] : names)
    {
        const auto file = PlatformPaths::getPresetFolder().getChildFile (category).getChildFile (juce::String (name) + ".zubo");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (blob.getData(), blob.getSize());
    }

    processor.presetManager->rescanAndUpdate();
}

struct Shot
{
    const char* file;
    double scale;
    std::function<void (TemplateEffectAudioProcessor&)> beforeOpening;
    std::function<void (TemplateEditorComponent&)> afterOpening;
};
}

bool saveEditorScreenshots (const juce::File& outDir)
{
    const TemporaryDataFolder dataFolder;

    const Shot shots[] = {
        { "editor.png", 0.93, {}, {} },
        { "editor-tweak-panel.png", 0.93, [] (auto& p) { p.parameterManager.apvts->state.setProperty (panelKey, true, nullptr); }, {} },
        { "editor-bypassed.png", 0.93, [] (auto& p) { p.parameterManager.setRawValue ("bypass", 1.0f); }, {} },
        { "editor-browser.png", 0.93, {}, [] (auto& view) { view.presetWindow.setVisible (true); } },
        { "editor-smallest.png", 0.75, {}, {} },
        { "editor-largest.png", 1.5, [] (auto& p) { p.parameterManager.apvts->state.setProperty (panelKey, true, nullptr); }, {} },
        { "editor-pad-hovered.png", 0.93,
          [] (auto& p) { p.parameterManager.apvts->state.setProperty ("helpID", true, nullptr); },
          [] (auto& view)
          {
              // What a user sees with the pointer resting on the pad's thumb, hints switched on.
              view.joystick.hovered = true;
              view.joystick.onValuesChanged (50, 50, true);
              view.centreHintLabel->setText (getTooltipText ("node"), juce::dontSendNotification);
          } },
    };

    bool ok = true;

    for (const auto& shot : shots)
    {
        auto processor = makeProcessor();
        writePresets (*processor);
        processor->parameterManager.apvts->state.setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, shot.scale, nullptr);

        if (shot.beforeOpening)
            shot.beforeOpening (*processor);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        auto& window = dynamic_cast<TemplateEffectAudioProcessorEditor&> (*editor);
        window.getMainView().updateGUI();

        if (shot.afterOpening)
            shot.afterOpening (window.getMainView());

        window.getMainView().updateGUI();
        ok &= saveScreenshot (window, 1.0f, outDir.getChildFile (shot.file));
        editor.reset();
    }

    return ok;
}
