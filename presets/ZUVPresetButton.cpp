/*
 * Both buttons draw one row of an embedded picture chosen by id and write hints into the owner's
 * label through a reference to its holder. The press button picks its row by hover; the toggle
 * picks it by its toggle state. The toggle sends its own onClick to handleClick, so the hint is
 * refreshed before onToggled runs.
 */
#include "ZUVPresetButton.h"

#include <BinaryData.h>

namespace
{
juce::Image embeddedPicture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** Draws row 0 or row 1 of a three-row picture into the bounds, fitted and centred. */
void drawPictureRow (juce::Graphics& g, const juce::Image& picture, bool highlighted, juce::Rectangle<float> bounds)
{
    // Integer division: a 90-pixel-high picture gives rows of 30, and row 1 starts at y 30; any
    // pixels left over at the bottom are never drawn.
    const auto rowHeight = picture.getHeight() / 3;
    const auto row = picture.getClippedImage ({ 0, highlighted ? rowHeight : 0, picture.getWidth(), rowHeight });

    // With no picture set, the clipped row is invalid and nothing is drawn.
    if (! row.isValid())
        return;

    g.drawImage (row, bounds, juce::RectanglePlacement::centred);
}

// The holder is read at each call, so a label made or replaced later is reached; while there is no
// label the hint is dropped.
void writeHint (std::unique_ptr<juce::Label>& holder, const juce::String& text)
{
    if (holder != nullptr)
        holder->setText (text, juce::dontSendNotification);
}
} // namespace

//==============================================================================
ZUVPresetButton::ZUVPresetButton (std::unique_ptr<juce::Label>& label, juce::String text)
    : hintLabel (label), hintText (std::move (text))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ZUVPresetButton::~ZUVPresetButton() = default;

void ZUVPresetButton::setId (int id)
{
    switch (id)
    {
        case 2: image = embeddedPicture (BinaryData::QUMA2_Icon_Save_png, BinaryData::QUMA2_Icon_Save_pngSize); break;
        case 3: image = embeddedPicture (BinaryData::QUMA2_Icon_Load_png, BinaryData::QUMA2_Icon_Load_pngSize); break;
        case 4: image = embeddedPicture (BinaryData::QUMA2_Reset_png, BinaryData::QUMA2_Reset_pngSize); break;
        case 5: image = embeddedPicture (BinaryData::QUMA2_Icon_Save2_png, BinaryData::QUMA2_Icon_Save2_pngSize); break;
        default: break;
    }
}

void ZUVPresetButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // Repaints so that paint() switches to the highlighted row at once.
    repaint();
    writeHint (hintLabel, hintText);
}

void ZUVPresetButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    // An empty text clears the hint when the pointer leaves.
    writeHint (hintLabel, {});
}

void ZUVPresetButton::mouseDown (const juce::MouseEvent&)
{
    // Fires on the press itself, so dragging off the button before release does not cancel it.
    if (onClick)
        onClick();
}

void ZUVPresetButton::paint (juce::Graphics& g)
{
    drawPictureRow (g, image, hovered, getLocalBounds().toFloat());
}

//==============================================================================
ZUVPresetToggleButton::ZUVPresetToggleButton (std::unique_ptr<juce::Label>& label)
    : hintLabel (label)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The click callback comes after a completed click has flipped the state, so handleClick reads
    // the new state.
    onClick = [this] { handleClick(); };
}

ZUVPresetToggleButton::~ZUVPresetToggleButton() = default;

void ZUVPresetToggleButton::setId (int newId)
{
    id = newId;

    if (id == soloId)
        image = embeddedPicture (BinaryData::QUMA2_Icon_S_png, BinaryData::QUMA2_Icon_S_pngSize);
    else if (id == infoId)
        image = embeddedPicture (BinaryData::QUMA2_Info_png, BinaryData::QUMA2_Info_pngSize);
}

juce::String ZUVPresetToggleButton::getStateHint() const
{
    const bool on = getToggleState();

    // Before setId is called, id is -1, and the hint is empty.
    switch (id)
    {
        case infoId: return on ? "tooltips on" : "tooltips off";
        case soloId: return on ? "solo on" : "solo off";
        default:     return {};
    }
}

void ZUVPresetToggleButton::mouseEnter (const juce::MouseEvent& e)
{
    // Calls the base class first so the button's own hover handling still runs.
    juce::ToggleButton::mouseEnter (e);
    writeHint (hintLabel, getStateHint());
}

void ZUVPresetToggleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    writeHint (hintLabel, {});
}

void ZUVPresetToggleButton::paint (juce::Graphics& g)
{
    // The toggle state, not hover, picks the row, so a button that is on stays highlighted.
    drawPictureRow (g, image, getToggleState(), getLocalBounds().toFloat());
}

void ZUVPresetToggleButton::handleClick()
{
    writeHint (hintLabel, getStateHint());

    if (onToggled)
        onToggled();
}
