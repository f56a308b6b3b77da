// Preset sheets of quma-screenshots: the preset browser open over the top of the editor, and the
// preset bar with each button resting and hovered and the two toggles off and on. Everything is
// drawn by the real preset widgets over a sample library in a temporary folder.
#include "PresetComponent.h"
#include "Screenshots.h"
#include "TooltipTexts.h"
#include "ZUVPresetButton.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

namespace
{
constexpr int barWidth = 520;

juce::MouseEvent pointerAt (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre { c.getWidth() * 0.5f, c.getHeight() * 0.5f };
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 0, false };
}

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

/** The top of the editor: background picture, hint labels, preset strip, browser and the preset
    bar's buttons at their places in the 520-wide layout. */
struct PresetBar : juce::Component
{
    explicit PresetBar (PresetManager& manager)
        : browser (manager), strip (manager, browser)
    {
        for (auto* holder : { &leftHint, &rightHint })
        {
            *holder = std::make_unique<juce::Label>();
            auto& label = **holder;
            label.setFont (juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                                                 (size_t) BinaryData::GalanoGrotesqueRegular_otfSize))
                               .withHeight (14.0f));
            label.setJustificationType (holder == &leftHint ? juce::Justification::centredLeft : juce::Justification::centredRight);
            label.setColour (juce::Label::textColourId, ZuboAudioColours::textDarkMode);
            addAndMakeVisible (label);
            label.setBounds (34, 100, barWidth - 68, 30);
        }

        addAndMakeVisible (strip);
        strip.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addChildComponent (browser);
        browser.setTextColour (ZuboAudioColours::textDarkMode);
        browser.setHighlightColour (ZuboAudioColours::yellow);

        solo.setId (ZUVPresetToggleButton::soloId);
        info.setId (ZUVPresetToggleButton::infoId);
        previous.image = juce::ImageCache::getFromMemory (BinaryData::QUMA2_Icon_Prev_png, BinaryData::QUMA2_Icon_Prev_pngSize);
        next.image = juce::ImageCache::getFromMemory (BinaryData::QUMA2_Icon_Next_png, BinaryData::QUMA2_Icon_Next_pngSize);
        save.setId (2);
        load.setId (3);
        reset.setId (4);
        saveDefault.setId (5);

        for (auto* c : std::initializer_list<juce::Component*> { &solo, &info, &previous, &next, &save, &load, &saveDefault, &reset })
            addAndMakeVisible (c);

        const int w = barWidth;
        strip.setBounds (w / 2 - 155, 56, 310, 17);
        browser.setBounds (w / 2 - 156, 76, 311, 259);
        previous.setBounds (w / 2 + 120, 57, 16, 16);
        next.setBounds (w / 2 + 135, 57, 16, 16);
        load.setBounds (w / 2 - 175, 57, 16, 16);
        save.setBounds (w / 2 + 160, 57, 16, 16);
        reset.setBounds (w - 24, 56, 18, 18);
        saveDefault.setBounds (w - 42, 56, 18, 18);
        info.setBounds (w - 62, 56, 18, 18);
        solo.setBounds (31, 56, 18, 18);

        setSize (w, 340);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (juce::ImageCache::getFromMemory (BinaryData::QUMA2_BG3_B_png, BinaryData::QUMA2_BG3_B_pngSize),
                     juce::Rectangle<float> (0.0f, 0.0f, (float) barWidth, 644.0f), juce::RectanglePlacement::centred);
    }

    std::unique_ptr<juce::Label> leftHint, rightHint;
    PresetWindow browser;
    PresetCombo strip;
    ZUVPresetToggleButton solo { leftHint }, info { rightHint };
    ZUVPresetButton previous { rightHint, getTooltipText ("prev") }, next { rightHint, getTooltipText ("next") },
        save { rightHint, getTooltipText ("save") }, load { leftHint, getTooltipText ("load") },
        saveDefault { rightHint, getTooltipText ("savedefault") }, reset { rightHint, getTooltipText ("reset") };
};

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
    static inline const juce::Rectangle<int> band { 0, 50, barWidth, 80 }; // the bar and the hint labels under it
    juce::StringArray captions;
    juce::Array<juce::Image> pictures;
};
} // namespace

bool savePresetScreenshots (const juce::File& outDir)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quma-preset-screenshots")
                            .getNonexistentSibling();
    const auto selected = writeSampleLibrary (folder);
    bool ok = true;

    {
        PresetManager manager (nullptr, nullptr, nullptr, folder, ".zubo");
        manager.currentPreset = PresetManager::Preset (selected, manager.getCatFromLocation (selected));

        {
            PresetBar bar (manager);
            bar.browser.setVisible (true);
            ok &= saveScreenshot (bar, 2.0f, outDir.getChildFile ("preset-browser.png"));
        }

        PresetBar bar (manager);
        BarSheet sheet;
        const auto capture = [&] (const juce::String& caption)
        {
            sheet.add (caption, bar.createComponentSnapshot (BarSheet::band, true, 2.0f));
        };

        capture ("all resting");

        const std::pair<const char*, ZUVPresetButton*> buttons[] {
            { "load hovered", &bar.load },         { "previous hovered", &bar.previous }, { "next hovered", &bar.next },
            { "save hovered", &bar.save },         { "save default hovered", &bar.saveDefault }, { "reset hovered", &bar.reset },
        };

        for (const auto& [caption, button] : buttons)
        {
            button->mouseEnter (pointerAt (*button));
            capture (caption);
            button->mouseExit (pointerAt (*button));
        }

        for (auto* toggle : { &bar.solo, &bar.info })
        {
            const juce::String name = toggle == &bar.solo ? "solo" : "info";
            toggle->mouseEnter (pointerAt (*toggle));
            capture (name + " off, hovered");
            toggle->setToggleState (true, juce::sendNotificationSync);
            capture (name + " switched on");
            toggle->mouseExit (pointerAt (*toggle));
        }

        capture ("both on, resting");

        // At twice the size, so that the 16-pixel icons can be judged.
        ok &= saveScreenshot (sheet, 2.0f, outDir.getChildFile ("preset-bar.png"));
    }

    folder.deleteRecursively();
    return ok;
}
