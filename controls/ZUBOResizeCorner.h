#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The invisible drag corner at the bottom right of the editor: dragging it resizes the editor
    within its constrainer's limits. A double-click goes on to the parent.
*/
class ZUBOResizeCorner : public juce::ResizableCornerComponent
{
public:
    ZUBOResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer);
    ~ZUBOResizeCorner() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
