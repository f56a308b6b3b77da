#pragma once

#include <juce_graphics/juce_graphics.h>

/** The named colours of the plug-in's dark look, shared by the controls, the preset widgets and
    the editor. Each including file gets its own copy of these constants; all hold the same values.
*/
namespace ZuboAudioColours
{
    /** Text of hint labels, axis and value labels, the tweak-panel header, pop-up items and preset lists. */
    const juce::Colour textDarkMode       { 0xFFC7C7C7 };

    /** Fill and outline of the pad's thumb. */
    const juce::Colour sliderThumb        { 0xFFFCFCFC };
    const juce::Colour sliderThumbOutline { 0xFF414141 };

    /** Oversampling drop-down: box and pop-up background, outline, selected text. */
    const juce::Colour dropdownBackground { 0xFF393939 };
    const juce::Colour dropdownOutline    { 0xFF606060 };
    const juce::Colour dropdownSelected   { 0xFFDAE088 };

    /** Preset browser background and outline (same grey as the drop-down, kept separate on purpose). */
    const juce::Colour presetBackground   { 0xFF393939 };
    const juce::Colour presetOutline      { 0xFF939393 };

    /** Accent: ticked pop-up item, panel-slider value track, highlighted preset row. */
    const juce::Colour yellow             { 0xFFFDFB97 };
}
