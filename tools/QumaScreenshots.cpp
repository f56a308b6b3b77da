// quma-screenshots OUTDIR
//
// Paints the plug-in's look without a host: the editor background with the preset-bar icons,
// logo, oversampling box, preset strip, pad, panel sliders, tweak button and the tweak panel's
// nine Lottie knobs, all placed at the editor's layout coordinates, plus sheets of every knob,
// button frame and icon row. The controls are sketched here from the embedded resources and the
// palette; the real controls draw themselves the same way.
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

juce::Image picture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Font galano (float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                              (size_t) BinaryData::GalanoGrotesqueRegular_otfSize));
    font.setHeight (height);
    return font;
}

juce::Font penumbra (float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::PenumbraSansStdRegular_ttf,
                                                              (size_t) BinaryData::PenumbraSansStdRegular_ttfSize));
    font.setHeight (height);
    return font;
}

/** Draws one of the equal rows of a picture, fitted and centred into the area. */
void drawRow (juce::Graphics& g, const juce::Image& image, int rows, int row, juce::Rectangle<int> area)
{
    const auto rowHeight = image.getHeight() / rows;
    const auto cut = image.getClippedImage ({ 0, row * rowHeight, image.getWidth(), rowHeight });
    g.drawImage (cut, area.toFloat(), juce::RectanglePlacement::centred);
}

struct PanelKnob
{
    const char* name;
    const char* knobJson;
    const char* backgroundJson;
    juce::Rectangle<int> bounds;   // in the tweak panel at 470 x 75
    float normalisedDefault;
    bool reversed;
};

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

int frameFor (float normalised, bool reversed)
{
    const double v = reversed ? 1.0 - normalised : normalised;
    return (int) std::floor (127.0 * v);
}

/** A knob face: background layer (at half alpha unless hovered) behind the knob layer. */
struct Knob : juce::Component
{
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

    void resized() override
    {
        knob.setBounds (getLocalBounds());
        background.setBounds (getLocalBounds());
    }

    RLottieComponent knob, background;
};

/** The tweak panel: header, hairlines and the nine knobs at their defaults. */
struct TweakPanel : juce::Component
{
    explicit TweakPanel (RLottieManager& manager)
    {
        for (const auto& info : panelKnobs)
        {
            auto* k = knobs.add (new Knob (manager, info.knobJson, info.backgroundJson,
                                           frameFor (info.normalisedDefault, info.reversed), false));
            addAndMakeVisible (k);
            k->setBounds (info.bounds);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF171717));
        g.setColour (juce::Colour (0xFFC8C8C8));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 0.25f));
        g.fillRect (juce::Rectangle<float> (0.0f, 20.0f, (float) getWidth(), 0.25f));
        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (galano (14.0f));
        g.drawText ("tweak panel", 0, 0, getWidth(), 20, juce::Justification::centred);
    }

    juce::OwnedArray<Knob> knobs;
};

/** The main view as a user first sees it, sketched at the layout coordinates. */
struct MainView : juce::Component
{
    MainView (RLottieManager& manager, bool tweakOpen, bool bypassed, juce::String hint)
        : panel (manager), open (tweakOpen), showBypass (bypassed), hintText (std::move (hint))
    {
        setSize (viewWidth, viewHeight);
        addChildComponent (panel);
        panel.setBounds (25, viewHeight - 150, viewWidth - 50, 75);
        panel.setVisible (open);
    }

    void paint (juce::Graphics& g) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.fillAll (juce::Colours::black);
        g.drawImage (picture (BinaryData::QUMA2_BG3_B_png, BinaryData::QUMA2_BG3_B_pngSize),
                     getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

        paintHeader (g);
        paintPad (g);
        paintFooter (g);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (! showBypass)
            return;

        g.drawImage (picture (BinaryData::QUMA2_Bypass_png, BinaryData::QUMA2_Bypass_pngSize),
                     getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
        g.setFont (penumbra (10.0f));
        g.setColour (juce::Colour (0xFF777777));
        g.drawFittedText ("v1.2", juce::Rectangle<int> (0, 42, getWidth(), getHeight()), juce::Justification::centred, 1, 0.0f);
    }

    void paintHeader (juce::Graphics& g)
    {
        const auto w = getWidth();

        drawRow (g, picture (BinaryData::DRUX_ZV_Logo_B_png, BinaryData::DRUX_ZV_Logo_B_pngSize), 3, 2, { 40, 3, 84, 54 });

        // Oversampling box: outline and the current choice.
        g.setColour (ZuboAudioColours::dropdownOutline);
        g.drawRoundedRectangle (juce::Rectangle<float> (10.0f, 58.0f, 17.0f, 15.0f), 4.0f, 1.5f);
        g.setColour (ZuboAudioColours::dropdownSelected);
        g.setFont (galano (12.0f));
        g.drawText ("1x", juce::Rectangle<float> (8.0f, 56.0f, 21.0f, 19.0f), juce::Justification::centred, true);

        // Preset strip: the name only; its frame is in the background.
        g.setColour (juce::Colour (0xFFC8C8C8));
        g.setFont (galano (1.0f).withPointHeight (11.0f));
        g.drawFittedText ("default preset", { w / 2 - 155, 56, 310, 17 }, juce::Justification::centred, 1, 1.0f);

        struct Icon { const char* data; int size; juce::Rectangle<int> area; int row; };
        const Icon icons[] {
            { BinaryData::QUMA2_Icon_Prev_png,  BinaryData::QUMA2_Icon_Prev_pngSize,  { w / 2 + 120, 57, 16, 16 }, 0 },
            { BinaryData::QUMA2_Icon_Next_png,  BinaryData::QUMA2_Icon_Next_pngSize,  { w / 2 + 135, 57, 16, 16 }, 0 },
            { BinaryData::QUMA2_Icon_Load_png,  BinaryData::QUMA2_Icon_Load_pngSize,  { w / 2 - 175, 57, 16, 16 }, 0 },
            { BinaryData::QUMA2_Icon_Save_png,  BinaryData::QUMA2_Icon_Save_pngSize,  { w / 2 + 160, 57, 16, 16 }, 0 },
            { BinaryData::QUMA2_Reset_png,      BinaryData::QUMA2_Reset_pngSize,      { w - 24, 56, 18, 18 }, 0 },
            { BinaryData::QUMA2_Icon_Save2_png, BinaryData::QUMA2_Icon_Save2_pngSize, { w - 42, 56, 18, 18 }, 0 },
            { BinaryData::QUMA2_Info_png,       BinaryData::QUMA2_Info_pngSize,       { w - 62, 56, 18, 18 }, 1 },
            { BinaryData::QUMA2_Icon_S_png,     BinaryData::QUMA2_Icon_S_pngSize,     { 31, 56, 18, 18 }, 0 },
        };

        for (const auto& icon : icons)
            drawRow (g, picture (icon.data, icon.size), 3, icon.row, icon.area);

        if (hintText.isNotEmpty())
        {
            g.setColour (juce::Colour (0xFFC8C8C8));
            g.setFont (galano (14.0f));
            g.drawText (hintText, juce::Rectangle<int> (w / 2 - 200, 100, 400, 30), juce::Justification::centred);
        }
    }

    void paintPad (juce::Graphics& g)
    {
        const int pw = 370, ph = open ? 295 : 370;
        const juce::Rectangle<int> pad (75, 149, pw, ph);

        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (pad);
            g.setOrigin (pad.getPosition());

            const juce::Colour solid (0xFF424242), clear (0x00424242);
            g.setColour (solid);
            g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) pw, (float) ph), 1.0f);

            const auto w2 = pw / 2, h2 = ph / 2;
            auto bar = [&] (juce::Rectangle<int> r, juce::Point<float> from, juce::Colour c1, juce::Point<float> to, juce::Colour c2)
            {
                g.setGradientFill (juce::ColourGradient (c1, from, c2, to, false));
                g.fillRect (r);
            };
            bar ({ w2 - 1, -20, 1, h2 + 20 }, { (float) w2, 10.0f }, clear, { (float) w2, (float) h2 }, solid);
            bar ({ w2 - 1, h2, 1, h2 + 20 }, { (float) w2, (float) h2 }, solid, { (float) w2, (float) ph }, clear);
            bar ({ 0, h2, w2, 1 }, { 10.0f, (float) h2 }, clear, { (float) w2, (float) h2 }, solid);
            bar ({ w2, h2, w2, 1 }, { (float) w2, (float) h2 }, solid, { (float) pw, (float) h2 }, clear);

            // Thumb at the defaults (50 %, 50 %).
            const float thumb = 19.0f, t = 3.0f;
            const auto cx = (float) (std::trunc ((pw - thumb - 0.25) * 0.5) + thumb * 0.5 + 1.25);
            const auto cy = (float) (std::trunc ((ph - thumb - 0.25) * 0.5) + thumb * 0.5 + 1.25);
            const juce::Rectangle<float> r (cx - thumb / 2, cy - thumb / 2, thumb - t / 2, thumb - t / 2);
            g.setColour (ZuboAudioColours::sliderThumb);
            g.fillEllipse (r);
            g.setColour (ZuboAudioColours::sliderThumbOutline);
            g.drawEllipse (r, t);
        }

        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (galano (16.0f));
        const int side = open ? 280 : 318;
        g.drawText ("min", 30, side, 45, 30, juce::Justification::centred);
        g.drawText ("max", 448, side, 45, 30, juce::Justification::centred);
        g.drawText ("dry", 230, open ? 447 : 522, 60, 20, juce::Justification::centred);
        g.drawText ("wet", 230, 124, 60, 20, juce::Justification::centred);
    }

    void paintFooter (juce::Graphics& g)
    {
        const auto w = getWidth(), h = getHeight();

        // Panel sliders at half way: yellow value track and white thumb over the background's groove.
        auto slider = [&] (juce::Rectangle<int> bounds, float proportion)
        {
            const float x0 = (float) bounds.getX() + 5.0f, x1 = (float) bounds.getRight() - 5.0f;
            const float cy = (float) bounds.getCentreY();
            const float pos = x0 + (x1 - x0) * proportion;
            juce::Path track;
            track.startNewSubPath (x0, cy);
            track.lineTo (pos, cy);
            g.setColour (ZuboAudioColours::yellow);
            g.strokePath (track, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (juce::Colours::white);
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ pos, cy }));
        };
        slider ({ 88, h - 33, 98, 10 }, 0.5f);
        slider ({ w / 2 + 71, h - 33, 99, 10 }, 0.5f);

        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (galano (14.0f));
        g.drawText ("autogain", 29, h - 36, 60, 15, juce::Justification::centredRight);
        g.drawText ("output", w / 2 + 171, h - 36, 60, 15, juce::Justification::centredLeft);

        const auto strip = picture (BinaryData::Tweak_Button_png, BinaryData::Tweak_Button_pngSize);
        g.drawImage (strip, w / 2 - 43, h - 41, 86, 28, 0, (open ? 13 : 0) * 84, 258, 84);
    }

    TweakPanel panel;
    bool open, showBypass;
    juce::String hintText;
};

/** A labelled grid of knob frames, each knob at three times its panel size. */
struct KnobSheet : juce::Component
{
    static constexpr int frames[] { 0, 32, 63, 96, 127 };
    static constexpr int zoom = 3;
    static constexpr int cellWidth = 200, cellHeight = 140, labelWidth = 120;

    explicit KnobSheet (RLottieManager& manager)
    {
        setSize (labelWidth + cellWidth * (int) std::size (frames), cellHeight * (int) std::size (panelKnobs));
        int row = 0;

        for (const auto& info : panelKnobs)
        {
            int column = 0;
            for (auto frame : frames)
            {
                auto* k = knobs.add (new Knob (manager, info.knobJson, info.backgroundJson, frame, column == 0));
                addAndMakeVisible (k);
                k->setBounds (juce::Rectangle<int> (info.bounds.getWidth() * zoom, info.bounds.getHeight() * zoom)
                                  .withCentre ({ labelWidth + column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2 }));
                ++column;
            }
            ++row;
        }
    }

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
        for (int column = 0; column < (int) std::size (frames); ++column)
            g.drawText ("frame " + juce::String (frames[column]) + (column == 0 ? " (hovered face)" : ""),
                        labelWidth + column * cellWidth, 2, cellWidth, 16, juce::Justification::centred);
    }

    juce::OwnedArray<Knob> knobs;
};

/** Every frame of the tweak button and every row of the logo and icons, at display size. */
struct ButtonSheet : juce::Component
{
    ButtonSheet() { setSize (760, 420); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1A1A1A));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (galano (12.0f));

        const auto strip = picture (BinaryData::Tweak_Button_png, BinaryData::Tweak_Button_pngSize);
        g.drawText ("tweak button, frames 0 to 13", 10, 4, 300, 16, juce::Justification::centredLeft);
        for (int f = 0; f < 14; ++f)
            g.drawImage (strip, 10 + (f % 7) * 100, 24 + (f / 7) * 36, 86, 28, 0, f * 84, 258, 84);

        const auto logo = picture (BinaryData::DRUX_ZV_Logo_B_png, BinaryData::DRUX_ZV_Logo_B_pngSize);
        g.drawText ("logo: resting, hovered", 10, 104, 300, 16, juce::Justification::centredLeft);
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
            const int x = 10 + i * 90;
            g.setColour (ZuboAudioColours::textDarkMode);
            g.drawText (icons[i].label, x, 202, 80, 14, juce::Justification::centredLeft);
            drawRow (g, image, 3, 0, { x, 220, 16, 16 });
            drawRow (g, image, 3, 1, { x + 20, 220, 16, 16 });
            drawRow (g, image, 3, 0, { x + 40, 219, 18, 18 });
            drawRow (g, image, 3, 1, { x + 60, 219, 18, 18 });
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

    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << std::endl;
        return 1;
    }

    RLottieManager manager;
    manager.init();

    bool ok = true;
    {
        MainView view (manager, false, false, "sets the compression amount and dry-wet balance");
        ok &= saveScreenshot (view, 2.0f, outDir.getChildFile ("main-view.png"));
    }
    {
        MainView view (manager, true, false, {});
        ok &= saveScreenshot (view, 2.0f, outDir.getChildFile ("main-view-tweak-panel.png"));
    }
    {
        MainView view (manager, false, true, {});
        ok &= saveScreenshot (view, 1.0f, outDir.getChildFile ("main-view-bypassed.png"));
    }
    {
        MainView view (manager, false, false, {});
        ok &= saveScreenshot (view, 0.75f, outDir.getChildFile ("main-view-smallest.png"));
    }
    {
        KnobSheet sheet (manager);
        ok &= saveScreenshot (sheet, 1.0f, outDir.getChildFile ("knobs.png"));
    }
    {
        ButtonSheet sheet;
        ok &= saveScreenshot (sheet, 2.0f, outDir.getChildFile ("buttons-and-icons.png"));
    }
    ok &= savePresetScreenshots (outDir);

    return ok ? 0 : 1;
}
