// Screenshot sheets of the tweak panel's knobs, the panel sliders, the oversampling drop-down and
// the tweak panel itself, each painted by the real components bound to a real processor.
#include "AdvancedPanel.h"
#include "OversampleDropdown.h"
#include "PanelSlider.h"
#include "PluginProcessor.h"
#include "Screenshots.h"
#include "TemporaryDataFolder.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

#include <array>
#include <cstdlib>

namespace
{
// Builds a font of the given height from the typeface embedded in the binary data, so sheet
// captions don't depend on the fonts installed on the machine.
juce::Font galano (float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                                (size_t) BinaryData::GalanoGrotesqueRegular_otfSize))
        .withHeight (height);
}

// Builds a synthetic mouse event at the component's centre, with the component as both target and
// originator, zero clicks and no drag, so that mouseEnter can be called directly to put a control
// in its hovered look without a real pointer.
juce::MouseEvent pointerAt (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 0, false);
}

// Values are normalised to 0..1, and setValueNotifyingHost sends them out as a host change would,
// so attached controls pick them up.
void setAllNormalised (TemplateEffectAudioProcessor& processor, std::initializer_list<const char*> ids, float value)
{
    for (auto* id : ids)
        processor.parameterManager.apvts->getParameter (id)->setValueNotifyingHost (value);
}

// Every one of these IDs gets the same value in a column, so their order here doesn't matter.
const std::initializer_list<const char*> knobParameters { "attackId", "releaseId", "ratioId", "transientBoostId",
                                                          "harmonicId", "curveId", "tiltId", "loPreserveId",
                                                          "hiPreserveId" };

/** One tweak panel per column, each on a processor of its own with every knob at one value; the
    knobs are moved onto the sheet and shown at three times their panel size. */
struct KnobStatesSheet : juce::Component
{
    // Sheet size follows from these: 130 + 200 × 4 = 930 wide and 24 + 135 × 9 = 1239 high.
    static constexpr int zoom = 3, labelWidth = 130, cellWidth = 200, cellHeight = 135, top = 24;
    // The fourth column repeats 0.5 so that only hover separates it from the second column.
    static constexpr std::array<float, 4> values { 0.0f, 0.5f, 1.0f, 0.5f };

    KnobStatesSheet()
    {
        setSize (labelWidth + cellWidth * (int) values.size(), top + cellHeight * 9);

        for (size_t column = 0; column < values.size(); ++column)
        {
            // Each column has its own processor because all nine knobs in a column share one value
            // that differs between columns.
            auto* processor = processors.add (new TemplateEffectAudioProcessor());
            setAllNormalised (*processor, knobParameters, values[column]);
            auto* panel = panels.add (new AdvancedPanel (*processor, hintLabel));
            // The knob sizes read below are taken after the panel has been given this size.
            panel->setSize (470, 75);

            int row = 0;
            for (auto* knob : knobsOf (*panel))
            {
                // A knob of 40 × 40 becomes 120 × 120, centred in its 200 × 135 cell, so it may
                // overflow the cell if the knob is taller than 45.
                const juce::Rectangle<int> zoomed (knob->getWidth() * zoom, knob->getHeight() * zoom);
                // Adding the knob here takes it off the panel as a child, but the panel still owns
                // it as a member, and the panel itself is never shown.
                addAndMakeVisible (knob);
                // For example, column 2, row 1 centres at x = 130 + 400 + 100 = 630 and y = 24 +
                // 135 + 67 = 226.
                knob->setBounds (zoomed
                                     .withCentre ({ labelWidth + (int) column * cellWidth + cellWidth / 2,
                                                    top + row * cellHeight + cellHeight / 2 }));
                // Only the last column's knobs are hovered, matching its "hovered (0.5)" title.
                if (column == values.size() - 1)
                    knob->mouseEnter (pointerAt (*knob));
                ++row;
            }
        }
    }

    // The array order sets the row order on the sheet and the order of the row labels in paint.
    static std::array<LottieSmoothSlider*, 9> knobsOf (AdvancedPanel& p)
    {
        return { &p.attackKnob, &p.releaseKnob, &p.ratioKnob, &p.punchKnob, &p.harmonicsKnob,
                 &p.shapeKnob, &p.tiltKnob, &p.loPreserveKnob, &p.hiPreserveKnob };
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF171717));
        const char* titles[] { "value 0", "value 0.5", "value 1", "hovered (0.5)" };

        g.setFont (galano (14.0f));
        g.setColour (juce::Colour (0xFF909090));
        for (int column = 0; column < 4; ++column)
            g.drawText (titles[column], labelWidth + column * cellWidth, 4, cellWidth, 16, juce::Justification::centred);

        // Row labels come from the first panel, since every column shows the same nine knobs in
        // the same rows.
        auto& first = *panels.getFirst();
        int row = 0;
        for (auto* knob : knobsOf (first))
        {
            g.setColour (juce::Colour (0xFF262626));
            // A one-pixel separator at the top of each row.
            g.fillRect (0, top + row * cellHeight, getWidth(), 1);
            g.setColour (ZuboAudioColours::textDarkMode);
            // The display name is drawn with its last character dropped.
            g.drawText (knob->displayName.dropLastCharacters (1), 12, top + row * cellHeight, labelWidth - 12, cellHeight,
                        juce::Justification::centredLeft);
            ++row;
        }
    }

    // Handed to every panel by reference, and never created here.
    std::unique_ptr<juce::Label> hintLabel;
    juce::OwnedArray<TemplateEffectAudioProcessor> processors;   // outlive their panels
    juce::OwnedArray<AdvancedPanel> panels;
};

/** The two panel sliders as the editor sizes them, at their minimum, middle and maximum. */
struct SliderSheet : juce::Component
{
    SliderSheet()
    {
        setSize (420, 100);
        const double proportions[] { 0.0, 0.5, 1.0 };

        for (int i = 0; i < 3; ++i)
        {
            for (int kind = 0; kind < 2; ++kind)
            {
                // Kind 0 is the autogain slider on the upper row and kind 1 is the output slider
                // on the lower row.
                auto* slider = sliders.add (new PanelSlider (hintLabel, valueLabel, kind == 0 ? "autogain" : "output", {}));
                slider->setSliderStyle (juce::Slider::LinearHorizontal);
                slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                slider->setRange (0.0, 1.0);
                // dontSendNotification only sets the thumb position, so no listener runs while the
                // sheet is built.
                slider->setValue (proportions[i], juce::dontSendNotification);
                addAndMakeVisible (slider);
                // Column i starts at 80 + i × 115, so the maximum column is at 310, and the two
                // kinds differ by one pixel in width.
                slider->setBounds (80 + i * 115, 30 + kind * 40, kind == 0 ? 98 : 99, 10);
            }
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF1E1E1E));
        g.setFont (galano (12.0f));
        g.setColour (ZuboAudioColours::textDarkMode);
        const char* titles[] { "minimum", "middle", "maximum" };
        for (int i = 0; i < 3; ++i)
            g.drawText (titles[i], 80 + i * 115, 6, 98, 16, juce::Justification::centred);
        g.drawText ("autogain", 6, 27, 70, 16, juce::Justification::centredRight);
        g.drawText ("output", 6, 67, 70, 16, juce::Justification::centredRight);

        // The groove that the editor's background picture puts under each slider.
        g.setColour (juce::Colour (0xFF2C2C2C));
        for (auto* s : sliders)
            g.fillRoundedRectangle (s->getBounds().toFloat().reduced (0.0f, 3.0f), 2.0f);
    }

    std::unique_ptr<juce::Label> hintLabel, valueLabel;
    juce::OwnedArray<PanelSlider> sliders;
};

/** The drop-down closed at each choice, and open on the third one, each box on a processor of
    its own that holds that choice. The list is the real pop-up menu, hosted inside the sheet
    instead of a window of its own; JUCE can only place a menu relative to a display, so without
    one the list is drawn by the drop-down's look-and-feel at the size the menu gives its items. */
struct DropdownSheet : juce::Component
{
    DropdownSheet()
    {
        setSize (260, 120);

        for (int i = 0; i < 4; ++i)
        {
            auto* processor = processors.add (new TemplateEffectAudioProcessor());
            auto& state = *processor->parameterManager.apvts;
            // Boxes 0 to 2 hold 0, 0.5 and 1 in normalised form. The fourth box, the open one,
            // also holds 1, which is the third choice.
            state.getParameter ("oversampleId")->setValueNotifyingHost (i < 3 ? (float) i / 2.0f : 1.0f);

            auto* box = boxes.add (new OversampleDropdown (state, "oversampleId", hintLabel, "oversampling"));
            box->addChoices (processor->oversampleParam.choices, galano (12.0f));
            addAndMakeVisible (box);
            // The closed boxes sit in a row at x = 8, 48 and 88, y = 30. The open box sits top
            // right at (140, 8) so its list has room below it.
            box->setBounds (i < 3 ? 8 + i * 40 : 140, i < 3 ? 30 : 8, 21, 19);
        }

        // Runs the message loop for 20 ms so that the boxes' pending updates land before anything
        // reads getSelectedId.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // the boxes' initial selection

        // With no display, menuShown stays false and paintOverChildren draws the list by hand
        // instead.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return;

        auto& open = *boxes.getLast();
        // Works on a copy of the root menu, ticking only the item whose ID matches the box's
        // selection.
        auto menu = *open.getRootMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            it.getItem().isTicked = it.getItem().itemID == open.getSelectedId();

        menu.setLookAndFeel (&open.lookAndFeel);
        // The combo box's text label is taken as its first child, because the look-and-feel's menu
        // options are built from the box and that label.
        auto* label = dynamic_cast<juce::Label*> (open.getChildComponent (0));
        // withParentComponent(this) hosts the menu inside the sheet, so the screenshot of the
        // sheet includes it.
        menu.showMenuAsync (open.lookAndFeel.getOptionsForComboBoxPopupMenu (open, *label).withParentComponent (this));
        menuShown = true;
    }

    ~DropdownSheet() override
    {
        // Closes the hosted menu before the sheet and the boxes it was opened from are destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF202020));
        g.setFont (galano (11.0f));
        g.setColour (ZuboAudioColours::textDarkMode);
        g.drawText ("closed: 1x, 2x, 4x", 4, 52, 130, 14, juce::Justification::centredLeft);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (menuShown)
            return;

        auto& box = *boxes.getLast();
        auto& lf = box.lookAndFeel;
        // For a 19-pixel box each item is 16 high, so the list covers 100 × 48 starting at the
        // box's bottom-left corner, (140, 27).
        const int itemHeight = box.getHeight() - 3, itemWidth = 100;
        const auto area = juce::Rectangle<int> (itemWidth, itemHeight * 3).withPosition (box.getX(), box.getBottom());

        // The outer save state undoes the clip and origin once the list is drawn, and the per-item
        // save state undoes each item's offset.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setOrigin (area.getPosition());
        lf.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());

        for (int i = 0; i < 3; ++i)
        {
            juce::Graphics::ScopedSaveState itemState (g);
            g.setOrigin (0, i * itemHeight);
            // Item i is drawn ticked when i + 1 equals the selected ID, which assumes the choices
            // carry IDs 1 to 3.
            lf.drawPopupMenuItem (g, { itemWidth, itemHeight }, false, true, false, i + 1 == box.getSelectedId(),
                                  false, lf.itemTexts[i], {}, nullptr, nullptr);
        }
    }

    std::unique_ptr<juce::Label> hintLabel;
    juce::OwnedArray<TemplateEffectAudioProcessor> processors;   // outlive their boxes
    juce::OwnedArray<OversampleDropdown> boxes;
    bool menuShown = false;
};

/** The tweak panel at its place in the main view, with the header reading out a hovered knob. */
struct PanelFrame : juce::Component
{
    PanelFrame (TemplateEffectAudioProcessor& processor, bool hoverTilt)
        : panel (processor, hintLabel)
    {
        setSize (520, 95);
        addAndMakeVisible (panel);
        panel.setBounds (25, 10, 470, 75);
        if (hoverTilt)
            panel.tiltKnob.mouseEnter (pointerAt (panel.tiltKnob));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Declared before the panel, so it already exists when the panel's constructor is given a
    // reference to it.
    std::unique_ptr<juce::Label> hintLabel;
    AdvancedPanel panel;
};
} // namespace

bool saveKnobAndSliderScreenshots (const juce::File& outDir)
{
    // The temporary data folder lives for the whole function, so every processor created below
    // keeps its settings there.
    TemporaryDataFolder dataFolder;
    bool ok = true;

    {
        KnobStatesSheet sheet;
        // Each result is combined with &=, so one failed save makes the result false while the
        // remaining pictures are still written.
        ok &= saveScreenshot (sheet, 1.0f, outDir.getChildFile ("knob-states.png"));
    }
    {
        SliderSheet sheet;
        ok &= saveScreenshot (sheet, 3.0f, outDir.getChildFile ("panel-sliders.png"));
    }

    {
        DropdownSheet sheet;
        ok &= saveScreenshot (sheet, 4.0f, outDir.getChildFile ("oversampling-dropdown.png"));
    }

    // One processor is shared by both frames and declared outside their blocks, so it outlives the
    // panels bound to it.
    TemplateEffectAudioProcessor processor;
    {
        PanelFrame frame (processor, false);
        ok &= saveScreenshot (frame, 2.0f, outDir.getChildFile ("tweak-panel.png"));
        // The same frame is saved twice, at 2× and at 0.75×, to give the large and the smallest
        // rendering.
        ok &= saveScreenshot (frame, 0.75f, outDir.getChildFile ("tweak-panel-smallest.png"));
    }
    {
        PanelFrame frame (processor, true);
        ok &= saveScreenshot (frame, 2.0f, outDir.getChildFile ("tweak-panel-hovered.png"));
    }

    return ok;
}
