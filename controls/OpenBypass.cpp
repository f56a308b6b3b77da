/*
 * A clickable logo that shows one of three stacked image rows depending on hover, puts its help
 * text into the owner's hint label while hovered, and sets its parameter's raw value to 1 on
 * release. The hint label is held as a reference to the owner's holder, so a null holder is
 * checked on every use.
 */
#include "OpenBypass.h"

#include <BinaryData.h>

OpenBypass::OpenBypass (ParameterManager& manager, std::unique_ptr<juce::Label>& hintLabelHolder, juce::String hint)
    : parameterManager (&manager),
      hintLabel (hintLabelHolder),
      hintText (std::move (hint)),
      logo (juce::ImageCache::getFromMemory (BinaryData::DRUX_ZV_Logo_B_png, BinaryData::DRUX_ZV_Logo_B_pngSize))
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // parameterID already holds "bypass" here, because member initialisers run before the
    // constructor body.
    getProperties().set (ParameterManager::COMPONENT_PARAM_ID, parameterID);
}

OpenBypass::~OpenBypass() = default;

void OpenBypass::setHint (const juce::String& text)
{
    if (hintLabel != nullptr)
        hintLabel->setText (text, juce::dontSendNotification);
}

void OpenBypass::mouseMove (const juce::MouseEvent&)
{
    repaint();
}

void OpenBypass::mouseEnter (const juce::MouseEvent&)
{
    setHint (hintText);
}

void OpenBypass::mouseExit (const juce::MouseEvent&)
{
    setHint ({});
}

void OpenBypass::mouseUp (const juce::MouseEvent&)
{
    parameterManager->setRawValue (parameterID, 1.0f);
}

void OpenBypass::paint (juce::Graphics& g)
{
    // Three equal rows: top while hovered, bottom at rest; the middle one is not used.
    const int row = isMouseOver (false) ? 0 : 2;
    // The integer division drops any remainder: for example, a 301-pixel-tall image gives
    // 100-pixel rows, so hovering draws y 0 to 100 and rest draws y 200 to 300.
    const int rowHeight = logo.getHeight() / 3;
    const auto cut = logo.getClippedImage ({ 0, row * rowHeight, logo.getWidth(), rowHeight });
    g.drawImage (cut, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
