// Screenshot sheets of the pad and its graphs, the tweak button's frames, the bypass overlay
// and the logo, each painted by the real components bound to a real processor.
#include "BypassScreen.h"
#include "CalibrateButton.h"
#include "GainReductionGraphComponent.h"
#include "GradientGraphComponent.h"
#include "JoystickControl.h"
#include "OpenBypass.h"
#include "PluginProcessor.h"
#include "Screenshots.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

#include <iostream>

namespace
{
juce::Font labelFont (float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                              (size_t) BinaryData::GalanoGrotesqueRegular_otfSize));
    font.setHeight (height);
    return font;
}

/** Fixed meter values standing in for the engine. */
struct StillMeters : GainMeteringComponentContinuous::DataSource, GradientMeteringComponentContinuous::DataSource
{
    StillMeters (float gr, float level) : gainReduction (gr), gradient (level) {}
    float getGainReductionValue() override  { return gainReduction; }
    float getDryWetValue() override         { return dryWet; }
    float getGradientValue() override       { return gradient; }
    float getMinMaxValue() override         { return 0.5f; }
    float getDryWetValueGradient() override { return dryWet; }
    float gainReduction, gradient, dryWet = 1.0f;
};

struct PadState
{
    juce::String caption;
    float amount, wetDry, gainReduction, level;
    bool panelOpen, solo, hovered;
};

/** One pad as the editor stacks it: background, glow, rings, pad, over the editor's picture,
    with its own processor so that the thumb shows that processor's values. */
struct PadCell : juce::Component
{
    explicit PadCell (const PadState& s)
        : state (s),
          meters (s.gainReduction, s.level),
          pad (processor.parameterManager, "minMaxId", "dryWetId", hint),
          glow (&meters),
          rings (&meters)
    {
        meters.dryWet = s.wetDry / 100.0f;
        processor.parameterManager.setRawValue ("minMaxId", s.amount);
        processor.parameterManager.setRawValue ("dryWetId", s.wetDry);
        pad.soloActive = s.solo;
        pad.hovered = s.hovered;

        const juce::Rectangle<int> padArea (15, 30, 370, s.panelOpen ? 295 : 370);
        for (auto* c : std::initializer_list<juce::Component*> { &background, &glow, &rings, &pad })
        {
            addAndMakeVisible (c);
            c->setBounds (padArea);
        }
        setSize (400, 410);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        {
            // The editor's own picture behind the pad, placed as in the editor (pad at 75, 149).
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (pad.getBounds());
            g.drawImage (juce::ImageCache::getFromMemory (BinaryData::QUMA2_BG3_B_png, BinaryData::QUMA2_BG3_B_pngSize),
                         juce::Rectangle<float> (15.0f - 75.0f, 30.0f - 149.0f, 520.0f, 644.0f), juce::RectanglePlacement::stretchToFit);
        }
        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (labelFont (13.0f));
        g.drawText (state.caption, 15, 6, 370, 18, juce::Justification::centredLeft);
    }

    PadState state;
    TemplateEffectAudioProcessor processor;
    StillMeters meters;
    std::unique_ptr<juce::Label> hint;
    JoystickControl::JoystickBackground background;
    JoystickControl pad;
    GradientGraphComponent glow;
    GainReductionGraphComponent rings;
};

struct PadSheet : juce::Component
{
    PadSheet()
    {
        const PadState states[] {
            { "defaults, no signal",                         50, 50, 0.0f,  0.0f, false, false, false },
            { "amount 80, wet 70, light compression",        80, 70, 0.25f, 0.35f, false, false, false },
            { "amount 20, wet 90, heavy compression, hovered", 20, 90, 0.8f, 0.9f, false, false, true },
            { "tweak panel open, full scale meters",         100, 100, 1.0f, 1.0f, true, false, false },
            { "panel open, amount 0, wet 0: no rings",      0, 0, 0.5f,  0.6f, true, false, false },
            { "solo: thumb held at the top, amount 65",      65, 30, 0.6f,  0.7f, false, true, false },
        };

        int i = 0;
        for (const auto& s : states)
        {
            auto* cell = cells.add (new PadCell (s));
            addAndMakeVisible (cell);
            cell->setTopLeftPosition ((i % 3) * 400, (i / 3) * 410);
            ++i;
        }
        setSize (1200, 820);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::OwnedArray<PadCell> cells;
};

/** All fourteen frames of the tweak button, painted by the button at its editor size. */
struct TweakButtonSheet : juce::Component
{
    TweakButtonSheet()
    {
        for (int frame = 0; frame < 14; ++frame)
        {
            auto* b = buttons.add (new CalibrateButton());
            b->currentFrame = frame;
            addAndMakeVisible (b);
            b->setBounds (10 + (frame % 7) * 100, 26 + (frame / 7) * 50, 86, 28);
        }
        setSize (710, 130);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1A1A1A));
        g.setColour (ZuboAudioColours::textDarkMode);
        g.setFont (labelFont (11.0f));
        g.drawText ("tweak button, frames 0 (panel closed) to 13 (panel open)", 10, 4, 500, 16, juce::Justification::centredLeft);
        for (int frame = 0; frame < 14; ++frame)
            g.drawText (juce::String (frame), 10 + (frame % 7) * 100, 56 + (frame / 7) * 50, 86, 14, juce::Justification::centred);
    }

    juce::OwnedArray<CalibrateButton> buttons;
};

/** The logo at its editor size over the editor's picture, as in the top-left corner. */
struct LogoStage : juce::Component
{
    explicit LogoStage (ParameterManager& manager) : logo (manager, hint)
    {
        addAndMakeVisible (logo);
        logo.setBounds (8, 3, 84, 54);
        setSize (100, 64);
    }

    void paint (juce::Graphics& g) override
    {
        // The editor's picture behind it, placed as in the editor (logo at 40, 3).
        g.fillAll (juce::Colours::black);
        g.drawImage (juce::ImageCache::getFromMemory (BinaryData::QUMA2_BG3_B_png, BinaryData::QUMA2_BG3_B_pngSize),
                     juce::Rectangle<float> (8.0f - 40.0f, 0.0f, 520.0f, 644.0f), juce::RectanglePlacement::stretchToFit);
    }

    std::unique_ptr<juce::Label> hint;
    OpenBypass logo;
};

/** The stage on a window of its own with the pointer moved onto the logo, so that the logo draws
    its hovered row from real mouse input. Needs a display (scripts/with-display.sh). */
bool saveHoveredLogo (LogoStage& stage, const juce::File& file)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "FAILED " << file.getFullPathName() << ": the hovered logo needs a display" << std::endl;
        return false;
    }

    stage.addToDesktop (0);
    stage.setTopLeftPosition (100, 100);
    stage.setVisible (true);

    const auto end = juce::Time::getMillisecondCounter() + 30000; // generous: a loaded machine is slow to map the window
    while (! stage.logo.isMouseOver (false) && juce::Time::getMillisecondCounter() < end)
    {
        juce::Desktop::setMousePosition (stage.logo.getScreenBounds().getCentre());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    const bool hovered = stage.logo.isMouseOver (false);
    const bool ok = hovered && saveScreenshot (stage, 3.0f, file);
    if (! hovered)
        std::cerr << "FAILED " << file.getFullPathName() << ": the pointer did not reach the logo" << std::endl;

    stage.removeFromDesktop();
    return ok;
}

bool savePictures (const juce::File& outDir)
{
    bool ok = true;
    {
        PadSheet sheet;
        ok &= saveScreenshot (sheet, 1.0f, outDir.getChildFile ("pad-and-graphs.png"));
    }
    {
        TweakButtonSheet sheet;
        ok &= saveScreenshot (sheet, 2.0f, outDir.getChildFile ("tweak-button-frames.png"));
    }

    TemplateEffectAudioProcessor processor;
    {
        BypassScreen overlay (processor.parameterManager);
        overlay.setSize (520, 644);
        ok &= saveScreenshot (overlay, 1.0f, outDir.getChildFile ("bypass-overlay.png"));
    }
    {
        LogoStage stage (processor.parameterManager);
        ok &= saveScreenshot (stage, 3.0f, outDir.getChildFile ("logo-at-rest.png"));
        ok &= saveHoveredLogo (stage, outDir.getChildFile ("logo-hovered.png"));
    }
    return ok;
}
}

bool savePadAndOverlayScreenshots (const juce::File& outDir)
{
    // The processors behind these pictures keep their settings in a throw-away data folder, not
    // in the user's own.
    const TemporaryDataFolder dataFolder;
    return savePictures (outDir);
}
