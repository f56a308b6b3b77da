// quma-screenshots OUTDIR
//
// Paints the plug-in's look without a host: the real editor in its main states
// (EditorScreenshots.cpp), plus sheets of every knob, button frame and icon row.
#include "RLottieComponent.h"
#include "ZuboAudioColours.h"
#include "Screenshots.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr int viewWidth = 520;
constexpr int viewHeight = 644;

// Goes through JUCE's image cache, so sheets that repaint can ask for the same embedded picture
// again without decoding it each time.
juce::Image picture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Builds a typeface from the embedded Galano Grotesque OTF data on each call and returns a font at
// the requested height.
juce::Font galano (float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                              (size_t) BinaryData::GalanoGrotesqueRegular_otfSize));
    font.setHeight (height);
    return font;
}

/** Draws one of the equal rows of a picture, fitted and centred into the area. */
void drawRow (juce::Graphics& g, const juce::Image& image, int rows, int row, juce::Rectangle<int> area)
{
    // Integer division drops any leftover pixels: a 50-pixel-tall image with 3 rows gives 16-pixel
    // rows, so the bottom 2 pixels are never drawn, and row 2 covers y 32 to 47.
    const auto rowHeight = image.getHeight() / rows;
    const auto cut = image.getClippedImage ({ 0, row * rowHeight, image.getWidth(), rowHeight });
    // Centred placement keeps the row's aspect ratio and scales it to fit inside the area.
    g.drawImage (cut, area.toFloat(), juce::RectanglePlacement::centred);
}

// One knob of the tweak panel. KnobSheet reads its name, its two Lottie JSON resources and the
// size of its bounds.
struct PanelKnob
{
    const char* name;
    const char* knobJson;
    const char* backgroundJson;
    juce::Rectangle<int> bounds;   // in the tweak panel at 470 x 75
    float normalisedDefault;
    bool reversed;
};

// The order of this table is the row order in KnobSheet. Nine entries at 140 pixels give a sheet
// 1260 pixels tall.
const PanelKnob panelKnobs[] {
    { "attack",      BinaryData::Attack_json,     BinaryData::Attack_BG_json,     { 11, 31, 40, 33 },  0.30354f, false },
    { "release",     BinaryData::Release_json,    BinaryData::Release_BG_json,    { 43, 34, 40, 33 },  0.27842f, false },
    { "ratio",       BinaryData::Ratio_json,      BinaryData::Ratio_BG_json,      { 91, 26, 40, 40 },  0.4444f,  false },
    { "punch",       BinaryData::Punch_New2_json, BinaryData::Punch_New2_BG_json, { 142, 29, 46, 40 }, 0.0f,     false },
    { "harmonics",   BinaryData::Harmonics_json,  BinaryData::Harmonics_BG_json,  { 192, 29, 60, 40 }, 0.0f,     false },
    { "shape",       BinaryData::Shape_json,      BinaryData::Shape_BG_json,      { 261, 29, 60, 40 }, 0.33f,    false },
    { "tilt",        BinaryData::Tilt_json,       BinaryData::Tilt_BG_json,       { 334, 28, 53, 40 }, 0.5f,     true },
    { "lo preserve", BinaryData::Preserve_L_json, BinaryData::Preserve_L_BG_json, { 403, 35, 28, 28 }, 0.0f,     false },
    { "hi preserve", BinaryData::Preserve_R_json, BinaryData::Preserve_R_BG_json, { 430, 35, 28, 28 }, 1.0f,     true },
};

/** A knob face: background layer (at half alpha unless hovered) behind the knob layer. */
struct Knob : juce::Component
{
    // The background is added first, so it paints behind the knob. Only the knob layer gets the
    // requested frame; the background keeps its own frame.
    Knob (RLottieManager& manager, const char* knobJson, const char* backgroundJson, int frame, bool hovered)
        : knob (&manager), background (&manager)
    {
        addAndMakeVisible (background);
        addAndMakeVisible (knob);
        background.loadAnimation (juce::String::fromUTF8 (backgroundJson));
        knob.loadAnimation (juce::String::fromUTF8 (knobJson));
        background.setAlpha (hovered ? 1.0f : 0.5f);
        knob.currentFrame = frame;
    }

    // Both layers fill the whole component, so they overlap exactly.
    void resized() override
    {
        knob.setBounds (getLocalBounds());
        background.setBounds (getLocalBounds());
    }

    RLottieComponent knob, background;
};

/** A labelled grid of knob frames, each knob at three times its panel size. */
struct KnobSheet : juce::Component
{
    // Frames sampled across the animation, one column each. Column 0 also shows the hovered face.
    static constexpr int frames[] { 0, 32, 63, 96, 127 };
    static constexpr int zoom = 3;
    static constexpr int cellWidth = 200, cellHeight = 140, labelWidth = 120;

    explicit KnobSheet (RLottieManager& manager)
    {
        // With five frames and nine knobs this is 120 + 200 * 5 = 1120 by 140 * 9 = 1260 pixels.
        setSize (labelWidth + cellWidth * (int) std::size (frames), cellHeight * (int) std::size (panelKnobs));
        int row = 0;

        for (const auto& info : panelKnobs)
        {
            int column = 0;
            for (auto frame : frames)
            {
                // The OwnedArray owns each Knob and deletes it with the sheet. Only the first
                // column is built hovered, so its background draws at full alpha.
                auto* k = knobs.add (new Knob (manager, info.knobJson, info.backgroundJson, frame, column == 0));
                addAndMakeVisible (k);
                // Each knob is three times its panel size, centred in its cell. For example, ratio
                // (40 x 40, row 2, column 0) becomes 120 x 120 centred at (220, 350). The widest,
                // 60 pixels, becomes 180, which still fits a 200-pixel cell.
                k->setBounds (juce::Rectangle<int> (info.bounds.getWidth() * zoom, info.bounds.getHeight() * zoom)
                                  .withCentre ({ labelWidth + column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2 }));
                ++column;
            }
            ++row;
        }
    }

    // Paints the backdrop, the knob names and a 1-pixel separator at the top of each row. The Knob
    // children paint over this.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF171717));
        g.setFont (galano (16.0f));

        for (int row = 0; row < (int) std::size (panelKnobs); ++row)
        {
            g.setColour (ZuboAudioColours::textDarkMode);
            g.drawText (panelKnobs[row].name, 10, row * cellHeight, labelWidth - 10, cellHeight, juce::Justification::centredLeft);
            g.setColour (juce::Colour (0xFF262626));
            g.fillRect (0, row * cellHeight, getWidth(), 1);
        }

        g.setColour (juce::Colour (0xFF808080));
        g.setFont (galano (13.0f));
        // Column headers sit in a 16-pixel strip at the top of the first row.
        for (int column = 0; column < (int) std::size (frames); ++column)
            g.drawText ("frame " + juce::String (frames[column]) + (column == 0 ? " (hovered face)" : ""),
                        labelWidth + column * cellWidth, 2, cellWidth, 16, juce::Justification::centred);
    }

    juce::OwnedArray<Knob> knobs;
};

/** Every frame of the tweak button and every row of the logo and icons, at display size. */
struct ButtonSheet : juce::Component
{
    // A fixed layout: main saves it at scale 2, giving a 1520 x 840 picture.
    ButtonSheet() { setSize (760, 420); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1A1A1A));
        // Most pictures here are drawn smaller than their source, so high-quality resampling keeps
        // them legible.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (galano (12.0f));

        const auto strip = picture (BinaryData::Tweak_Button_png, BinaryData::Tweak_Button_pngSize);
        g.drawText ("tweak button, frames 0 to 13", 10, 4, 300, 16, juce::Justification::centredLeft);
        // The strip stacks 258 x 84 frames vertically, and each is drawn at a third of that size,
        // seven per line. For example, frame 9 comes from y 756 and lands at (210, 60).
        for (int f = 0; f < 14; ++f)
            g.drawImage (strip, 10 + (f % 7) * 100, 24 + (f / 7) * 36, 86, 28, 0, f * 84, 258, 84);

        const auto logo = picture (BinaryData::DRUX_ZV_Logo_B_png, BinaryData::DRUX_ZV_Logo_B_pngSize);
        g.drawText ("logo: resting, hovered", 10, 104, 300, 16, juce::Justification::centredLeft);
        // The logo has three rows: row 2 is shown as the resting state and row 0 as the hovered
        // one.
        drawRow (g, logo, 3, 2, { 10, 118, 84, 54 });
        drawRow (g, logo, 3, 0, { 110, 118, 84, 54 });

        struct Icon { const char* label; const char* data; int size; };
        const Icon icons[] {
            { "prev", BinaryData::QUMA2_Icon_Prev_png, BinaryData::QUMA2_Icon_Prev_pngSize },
            { "next", BinaryData::QUMA2_Icon_Next_png, BinaryData::QUMA2_Icon_Next_pngSize },
            { "save", BinaryData::QUMA2_Icon_Save_png, BinaryData::QUMA2_Icon_Save_pngSize },
            { "load", BinaryData::QUMA2_Icon_Load_png, BinaryData::QUMA2_Icon_Load_pngSize },
            { "reset", BinaryData::QUMA2_Reset_png, BinaryData::QUMA2_Reset_pngSize },
            { "default", BinaryData::QUMA2_Icon_Save2_png, BinaryData::QUMA2_Icon_Save2_pngSize },
            { "solo", BinaryData::QUMA2_Icon_S_png, BinaryData::QUMA2_Icon_S_pngSize },
            { "info", BinaryData::QUMA2_Info_png, BinaryData::QUMA2_Info_pngSize },
        };

        g.drawText ("icons: rows 0 and 1 at 16 and 18 points, then all three rows at full size", 10, 184, 600, 16,
                    juce::Justification::centredLeft);
        for (int i = 0; i < (int) std::size (icons); ++i)
        {
            const auto image = picture (icons[i].data, icons[i].size);
            // Columns 90 pixels apart, so the eighth icon starts at x 640, inside the 760-pixel
            // width.
            const int x = 10 + i * 90;
            g.setColour (ZuboAudioColours::textDarkMode);
            g.drawText (icons[i].label, x, 202, 80, 14, juce::Justification::centredLeft);
            drawRow (g, image, 3, 0, { x, 220, 16, 16 });
            drawRow (g, image, 3, 1, { x + 20, 220, 16, 16 });
            drawRow (g, image, 3, 0, { x + 40, 219, 18, 18 });
            drawRow (g, image, 3, 1, { x + 60, 219, 18, 18 });
            // Drawn unscaled, so all three rows of the icon appear at their stored size.
            g.drawImageAt (image, x, 246);
        }
    }
};

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quma-screenshots OUTDIR" << std::endl;
        return 2;
    }

    // JUCE's GUI and message manager must be set up before any component, font or image is created
    // below.
    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // An existing directory also counts as success, so the tool can write into the same folder
    // again.
    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << std::endl;
        return 1;
    }

    // The manager must be initialised before KnobSheet loads its animations.
    RLottieManager manager;
    manager.init();

    // The results are combined with &= rather than &&, so every sheet is attempted even after one
    // fails, and the exit code is 1 if any of them failed.
    bool ok = true;
    ok &= saveEditorScreenshots (outDir);
    {
        // The block ends the sheet's life here, so its animation components are destroyed while
        // the manager declared above still exists.
        KnobSheet sheet (manager);
        ok &= saveScreenshot (sheet, 1.0f, outDir.getChildFile ("knobs.png"));
    }
    {
        ButtonSheet sheet;
        ok &= saveScreenshot (sheet, 2.0f, outDir.getChildFile ("buttons-and-icons.png"));
    }
    ok &= savePresetScreenshots (outDir);

    ok &= saveKnobAndSliderScreenshots (outDir);
    ok &= savePadAndOverlayScreenshots (outDir);

    return ok ? 0 : 1;
}
