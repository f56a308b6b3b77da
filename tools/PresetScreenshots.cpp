// Preset sheets of quma-screenshots: the preset browser open over the top of the editor, and the
// preset bar with each button resting and hovered and the two toggles off and on. Everything is
// painted by the real editor, over a sample library in a private data folder.
#include "PlatformPaths.h"
#include "PluginEditor.h"
#include "Screenshots.h"
#include "ZuboAudioColours.h"

namespace
{
/** A sample library: a few categories, one preset with a long name, and more factory presets
    than the list shows at once (so that its scroll bar shows). */
juce::File writeSampleLibrary (const juce::File& folder)
{
    const char* paths[] {
        "Factory Presets/Bass Glue",   "Factory Presets/Drum Bus",    "Factory Presets/Gentle Glue",
        "Factory Presets/Extraordinarily Long Parallel Squash For The Whole Mix",
        "Factory Presets/Parallel Smash", "Factory Presets/Vocal Lift", "Factory Presets/Room Crush",
        "Factory Presets/Slow Pump",   "Factory Presets/Tape Warmth", "Factory Presets/Transient Lift",
        "Factory Presets/Snare 2",     "Factory Presets/Piano Body",  "Factory Presets/Guitar Bite",
        "Factory Presets/Keys Glue",   "Factory Presets/Airy Master",
        "Mastering/Soft Clip",         "Mastering/Wide Open",         "Drums/Snare Snap",
        "Drums/Overheads",             "User/My Mix Bus",
    };

    for (const auto* path : paths)
    {
        const auto file = folder.getChildFile (juce::String (path) + ".zubo");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("sample");
    }

    return folder.getChildFile ("Factory Presets/Gentle Glue.zubo");
}

/** Labelled pictures of the bar, one under another. */
struct BarSheet : juce::Component
{
    /** The picture is taken at twice its size in the sheet, which is saved at twice its size. */
    void add (const juce::String& caption, const juce::Image& picture)
    {
        captions.add (caption);
        pictures.add (picture);
        setSize (picture.getWidth() / 2 + labelWidth, rowHeight * pictures.size());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1A1A1A));
        g.setFont (14.0f);

        for (int i = 0; i < pictures.size(); ++i)
        {
            g.setColour (ZuboAudioColours::textDarkMode);
            g.drawText (captions[i], 8, i * rowHeight + 2, labelWidth - 8, 28, juce::Justification::centredLeft);
            g.drawImage (pictures[i], juce::Rectangle<float> ((float) labelWidth, (float) (i * rowHeight + 2),
                                                              (float) pictures[i].getWidth() * 0.5f, (float) pictures[i].getHeight() * 0.5f));
        }
    }

    static constexpr int labelWidth = 150, rowHeight = 84;
    static inline const juce::Rectangle<int> band { 0, 50, 520, 80 }; // the bar and the hint labels under it
    juce::StringArray captions;
    juce::Array<juce::Image> pictures;
};
} // namespace

bool savePresetScreenshots (const juce::File& outDir)
{
    const TemporaryDataFolder dataFolder;
    const auto selected = writeSampleLibrary (PlatformPaths::getPresetFolder());
    bool ok = true;

    TemplateEffectAudioProcessor processor;
    processor.presetManager->rescanAndUpdate();
    processor.presetManager->setCurrentPreset (selected, processor.presetManager->getCatFromLocation (selected).toString());
    processor.setStateProperty (TemplateEffectAudioProcessorEditor::SCALE_ID, 1.0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& view = dynamic_cast<TemplateEffectAudioProcessorEditor&> (*editor).getMainView();
    view.updateGUI();

    // The browser hangs below the bar; the top of the editor shows it whole.
    view.presetWindow.setVisible (true);
    ok &= saveImage (view.createComponentSnapshot ({ 0, 0, 520, 340 }, true, 2.0f), outDir.getChildFile ("preset-browser.png"));
    view.presetWindow.setVisible (false);

    BarSheet sheet;
    const auto capture = [&] (const juce::String& caption)
    {
        sheet.add (caption, view.createComponentSnapshot (BarSheet::band, true, 2.0f));
    };

    capture ("all resting");

    const std::pair<const char*, ZUVPresetButton*> buttons[] {
        { "load hovered", &view.loadPresetButton },         { "previous hovered", &view.previousPresetButton },
        { "next hovered", &view.nextPresetButton },         { "save hovered", &view.savePresetButton },
        { "save default hovered", &view.saveDefaultButton }, { "reset hovered", &view.resetButton },
    };

    for (const auto& [caption, button] : buttons)
    {
        button->mouseEnter (pointerAt (*button));
        capture (caption);
        button->mouseExit (pointerAt (*button));
    }

    for (auto* toggle : { &view.soloToggle, &view.infoToggle })
    {
        const juce::String name = toggle == &view.soloToggle ? "solo" : "info";
        toggle->mouseEnter (pointerAt (*toggle));
        capture (name + " off, hovered");
        toggle->setToggleState (true, juce::sendNotificationSync);
        capture (name + " switched on");
        toggle->mouseExit (pointerAt (*toggle));
    }

    capture ("both on, resting");

    // At twice the size, so that the 16-pixel icons can be judged.
    ok &= saveScreenshot (sheet, 2.0f, outDir.getChildFile ("preset-bar.png"));
    editor.reset();
    return ok;
}
