#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events made up in the test and handed straight to a component's callbacks, the way a
    real pointer would deliver them: a press, drags measured from the press, a release, double
    clicks, entering and leaving. Positions are in the component's own coordinates. */
class SyntheticMouse
{
public:
    explicit SyntheticMouse (juce::Component& target) : component (target) {}

    void enter (juce::Point<float> at = {})  { component.mouseEnter (event (at, {}, 0, false)); }
    void exit (juce::Point<float> at = {})   { component.mouseExit (event (at, {}, 0, false)); }

    void press (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        downPosition = at;
        downTime = juce::Time::getCurrentTime();
        component.mouseDown (event (at, buttons (extra), 1, false));
    }

    void dragTo (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        component.mouseDrag (event (at, buttons (extra), 1, true));
    }

    void release (juce::Point<float> at)
    {
        component.mouseUp (event (at, juce::ModifierKeys::leftButtonModifier, 1, at != downPosition));
    }

    /** Press, drag by `offset` and release. */
    void drag (juce::Point<float> from, juce::Point<float> offset, juce::ModifierKeys extra = {})
    {
        press (from, extra);
        dragTo (from + offset, extra);
        release (from + offset);
    }

    void doubleClick (juce::Point<float> at)
    {
        press (at);
        release (at);
        component.mouseDoubleClick (event (at, juce::ModifierKeys::leftButtonModifier, 2, false));
    }

private:
    static juce::ModifierKeys buttons (juce::ModifierKeys extra)
    {
        return extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component,
                                 juce::Time::getCurrentTime(), downPosition, downTime, clicks, dragged);
    }

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Time downTime;
};
