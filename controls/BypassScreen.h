#pragma once

#include "ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The picture that covers the whole editor while the plug-in's own bypass is on, with the
    version text under its middle. A click anywhere on it turns bypass off.
*/
class BypassScreen : public juce::Component
{
public:
    explicit BypassScreen (ParameterManager& manager);
    ~BypassScreen() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::String parameterID { "bypass" };
    juce::Font font;
    juce::Image picture;
    ParameterManager* parameterManager;
};
