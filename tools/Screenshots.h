// Shared by the screenshot sheets: every sheet paints real components and writes them as PNG.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints `component` at `scale` into a PNG file; prints what it wrote. False when it could not.
bool saveScreenshot (juce::Component& component, float scale, const juce::File& file);

// Preset browser and preset bar sheets (tools/PresetScreenshots.cpp).
bool savePresetScreenshots (const juce::File& outDir);
