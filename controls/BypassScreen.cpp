/*
 * Draws the bypass picture scaled to fit and centred, with a small grey text line set 42 pixels
 * down, and on any mouse release writes 0 to the parameter named by parameterID through the
 * parameter manager.
 */
#include "BypassScreen.h"

#include <BinaryData.h>

BypassScreen::BypassScreen (ParameterManager& manager)
    : font (juce::Typeface::createSystemTypefaceFor (BinaryData::PenumbraSansStdRegular_ttf,
                                                     (size_t) BinaryData::PenumbraSansStdRegular_ttfSize)),
      picture (juce::ImageCache::getFromMemory (BinaryData::QUMA2_Bypass_png, BinaryData::QUMA2_Bypass_pngSize)),
      parameterManager (&manager)
{
    font.setHeight (10.0f);
    // Tags the component with its parameter ID under the manager's shared property key.
    getProperties().set (ParameterManager::COMPONENT_PARAM_ID, parameterID);
}

BypassScreen::~BypassScreen() = default;

void BypassScreen::mouseUp (const juce::MouseEvent&)
{
    parameterManager->setRawValue (parameterID, 0.0f);
}

void BypassScreen::paint (juce::Graphics& g)
{
    g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

    g.setFont (font);
    g.setColour (juce::Colour (0xFF777777));
    g.drawFittedText ("v1.2", juce::Rectangle<int> (0, 42, getWidth(), getHeight()), juce::Justification::centred, 1, 0.0f);
}
