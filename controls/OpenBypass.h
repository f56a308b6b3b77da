#pragma once

#include "ParameterManager.h"
#include "TooltipTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The logo in the editor's top-left corner. It shows the top row of its picture while the
    pointer is over it and the bottom row otherwise, writes its help text into the hint label
    on hover, and turns the plug-in's own bypass on when clicked.
*/
class OpenBypass : public juce::Component
{
public:
    OpenBypass (ParameterManager& manager, std::unique_ptr<juce::Label>& hintLabelHolder, juce::String hint = getTooltipText ("bypass"));
    ~OpenBypass() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::String parameterID { "bypass" };
    ParameterManager* parameterManager;
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String hintText;
    juce::Image logo;

private:
    void setHint (const juce::String& text);
};
