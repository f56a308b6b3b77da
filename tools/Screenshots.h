// Shared by the screenshot sheets: every sheet paints real components and writes them as PNG.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "TemporaryDataFolder.h"

// Paints `component` at `scale` into a PNG file; prints what it wrote. False when it could not.
bool saveScreenshot (juce::Component& component, float scale, const juce::File& file);

// Writes a picture already taken as a PNG file; prints what it wrote. False when it could not.
bool saveImage (const juce::Image& image, const juce::File& file);

// A pointer resting on the middle of `c`, for mouseEnter and mouseExit.
juce::MouseEvent pointerAt (juce::Component& c);

// The real editor, painted by its own components: default view, tweak panel open, bypassed,
// preset browser open, smallest and largest scale, pad hovered with its read-outs.
bool saveEditorScreenshots (const juce::File& outDir);

// The tweak panel's knobs in their states, the panel sliders, the oversampling drop-down closed
// and open, and the tweak panel. False when a picture could not be written.
bool saveKnobAndSliderScreenshots (const juce::File& outDir);

// The pad over its graphs in several states, the tweak button's frames, the bypass overlay and
// the logo at rest and hovered. False when a picture could not be written.
bool savePadAndOverlayScreenshots (const juce::File& outDir);

// Preset browser and preset bar sheets (tools/PresetScreenshots.cpp).
bool savePresetScreenshots (const juce::File& outDir);
