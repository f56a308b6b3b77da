/*
 * A resize corner that paints nothing and forwards double-clicks to its parent, with the event
 * converted into the parent's coordinates.
 */
#include "ZUBOResizeCorner.h"

ZUBOResizeCorner::ZUBOResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer)
    : juce::ResizableCornerComponent (componentToResize, boundsConstrainer)
{
}

ZUBOResizeCorner::~ZUBOResizeCorner() = default;

void ZUBOResizeCorner::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Without a parent, the double-click is dropped.
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (e.getEventRelativeTo (parent));
}

void ZUBOResizeCorner::paint (juce::Graphics&)
{
}
