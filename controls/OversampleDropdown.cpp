/*
 * An oversampling chooser that is a ComboBox with a nested look-and-feel, which draws both the
 * closed box and its popup list. The constructor attaches the box to its parameter if that
 * parameter exists and installs the look-and-feel. addChoices must then supply the items: both the
 * ComboBox and the look-and-feel's itemTexts keep them, so drawComboBox can map selected ID n to
 * itemTexts[n - 1]. One font is shared by the box's label and every popup row. The mouse handlers
 * call the base class first and then set or clear the hint.
 */
#include "OversampleDropdown.h"
#include "OutsideNumbers.h"
#include "ParameterManager.h"
#include "ZuboAudioColours.h"

//==============================================================================
OversampleDropdown::DropdownLookAndFeel::DropdownLookAndFeel()
{
    setColour (juce::PopupMenu::textColourId, juce::Colour::fromString ("FFEBF4FD"));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::red);
}

void OversampleDropdown::DropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (ZuboAudioColours::dropdownBackground);
    g.setColour (ZuboAudioColours::dropdownOutline);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void OversampleDropdown::DropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                 bool, bool, bool isHighlighted, bool isTicked, bool,
                                                                 const juce::String& text, const juce::String&,
                                                                 const juce::Drawable*, const juce::Colour*)
{
    // Only the size of area is used, and drawing starts at the origin.
    const juce::Rectangle<int> r (0, 0, area.getWidth(), area.getHeight());
    const auto label = text + " oversampling";

    g.setFont (getPopupMenuFont());

    // A highlighted row gets a faint white wash and dark-mode text. If it is also ticked, it falls
    // through and redraws its label in yellow over that text.
    if (isHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
        g.fillRect (r);
        g.setColour (ZuboAudioColours::textDarkMode);
        g.drawText (label, r, juce::Justification::centred, false);

        if (! isTicked)
            return;
    }

    // A row that is not highlighted is yellow when ticked (the current choice) and
    // outline-coloured otherwise.
    g.setColour (isTicked ? ZuboAudioColours::yellow : ZuboAudioColours::dropdownOutline);
    g.drawText (label, r, juce::Justification::centred, false);
}

juce::Font OversampleDropdown::DropdownLookAndFeel::getPopupMenuFont()
{
    return font;
}

void OversampleDropdown::DropdownLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int standardMenuItemHeight,
                                                                         int& idealWidth, int& idealHeight)
{
    // The fixed 100-pixel width is only a base: the popup options also set a minimum width equal
    // to the box's width.
    idealWidth = 100;
    idealHeight = standardMenuItemHeight;
}

void OversampleDropdown::DropdownLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                                            int, int, int, int, juce::ComboBox& box)
{
    g.setColour (ZuboAudioColours::dropdownOutline);
    // The outline is inset 2 pixels on each side and clamped at zero: a 60 by 20 box gives a
    // rectangle at (2, 2), sized 56 by 16.
    g.drawRoundedRectangle (juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (width - 4, 0),
                                                    (float) juce::jmax (height - 4, 0)),
                            4.0f, 1.5f);

    g.setColour (ZuboAudioColours::dropdownSelected);
    const auto id = box.getSelectedId();

    // IDs start at 1, so ID 0 (nothing selected) or an ID past the list draws only the outline.
    // Before addChoices runs, ID 2 would show the default "2x".
    if (id >= 1 && id <= itemTexts.size())
    {
        g.setFont (getComboBoxFont (box));
        g.drawText (itemTexts[id - 1], juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                    juce::Justification::centred, true);
    }
}

juce::Font OversampleDropdown::DropdownLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font;
}

void OversampleDropdown::DropdownLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label's width is the box width minus half its height minus 5, clamped at zero: an 80 by
    // 24 box gives 80 - 12 - 5 = 63.
    label.setBounds (2, 3, juce::jmax (box.getWidth() - box.getHeight() / 2 - 5, 0), box.getHeight() - 3);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (getComboBoxFont (box));

    // The label lies over part of the box and would show its own (default) cursor there. Every new
    // label (the box makes one on each look-and-feel change) comes through here.
    label.setMouseCursor (box.getMouseCursor());
}

juce::PopupMenu::Options OversampleDropdown::DropdownLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                                 juce::Label& label)
{
    // The list scrolls to the current item, is at least as wide as the box, uses one column, and
    // makes rows as tall as the box's label.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

//==============================================================================
OversampleDropdown::OversampleDropdown (juce::AudioProcessorValueTreeState& state, juce::String parameterIDToUse,
                                        std::unique_ptr<juce::Label>& hintLabelHolder, juce::String hintTextToUse)
    : juce::ComboBox (juce::String()),
      apvts (&state),
      parameterID (std::move (parameterIDToUse)),
      hintLabel (hintLabelHolder),
      hintText (std::move (hintTextToUse))
{
    // Without the parameter there is no attachment, and the box works unbound.
    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, *this);

    // The look-and-feel is a member, so the destructor must detach it before that member is
    // destroyed while the ComboBox base still refers to it.
    setLookAndFeel (&lookAndFeel);
    setColour (juce::ComboBox::backgroundColourId, ZuboAudioColours::dropdownBackground);
    setColour (juce::ComboBox::outlineColourId, ZuboAudioColours::dropdownOutline);
    setColour (juce::ComboBox::textColourId, ZuboAudioColours::dropdownSelected);
    setColour (juce::ComboBox::arrowColourId, juce::Colour::fromString ("FFE3E3E3"));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OversampleDropdown::~OversampleDropdown()
{
    setLookAndFeel (nullptr);
}

void OversampleDropdown::addChoices (const juce::StringArray& choices, const juce::Font& fontToUse)
{
    // The first ID is 1, matching the id - 1 lookup in drawComboBox.
    addItemList (choices, 1);
    lookAndFeel.itemTexts = choices;

    // A choice parameter's raw value is its index, so a raw 2.0 selects the third item (ID 3). The
    // notification is posted asynchronously.
    if (auto* raw = apvts->getRawParameterValue (parameterID))
        setSelectedItemIndex (OutsideNumbers::truncate (raw->load()), juce::sendNotificationAsync);

    getProperties().set (ParameterManager::COMPONENT_PARAM_ID, juce::var (parameterID));
    lookAndFeel.font = fontToUse;
    lookAndFeelChanged();   // the text label takes the new font
}

void OversampleDropdown::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);

    if (hintLabel != nullptr)
        hintLabel->setText (hintText, juce::dontSendNotification);
}

void OversampleDropdown::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);

    if (hintLabel != nullptr)
        hintLabel->setText ({}, juce::dontSendNotification);
}

void OversampleDropdown::mouseDown (const juce::MouseEvent& e)
{
    // The base call runs first so the list opens, and then the hint is cleared.
    juce::ComboBox::mouseDown (e);

    if (hintLabel != nullptr)
        hintLabel->setText ({}, juce::dontSendNotification);
}
