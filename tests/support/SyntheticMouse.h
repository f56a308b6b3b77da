#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events made up in the test and handed straight to a component's callbacks, the way a
    real pointer would deliver them: a press, drags measured from the press, a release, clicks and
    double clicks, entering and leaving. Positions are in the component's own coordinates; the
    left button is the one pressed, `extra` adds modifier keys. */
class SyntheticMouse
{
public:
    explicit SyntheticMouse (juce::Component& target) : component (target) {}

    void enter (juce::Point<float> position = {})  { component.mouseEnter (at (position)); }
    void exit (juce::Point<float> position = {})   { component.mouseExit (at (position)); }

    /** An event at `position` with no button held and no press under way, e.g. for mouseMove or
        (with two clicks) for mouseDoubleClick. */
    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 0) const
    {
        return event (position, mods, clicks, position, false);
    }

    void press (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        downPosition = position;
        downTime = juce::Time::getCurrentTime();
        component.mouseDown (event (position, buttons (extra), 1, downPosition, false));
    }

    void dragTo (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        component.mouseDrag (event (position, buttons (extra), 1, downPosition, true));
    }

    /** As the framework delivers it, the release still names the button that went up. */
    void release (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        component.mouseUp (event (position, buttons (extra), 1, downPosition, position != downPosition));
    }

    void click (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        press (position, extra);
        release (position, extra);
    }

    /** Press, drag by `offset` and release. */
    void drag (juce::Point<float> from, juce::Point<float> offset, juce::ModifierKeys extra = {})
    {
        press (from, extra);
        dragTo (from + offset, extra);
        release (from + offset, extra);
    }

    void doubleClick (juce::Point<float> position)
    {
        click (position);
        component.mouseDoubleClick (event (position, buttons ({}), 2, position, false));
    }

private:
    static juce::ModifierKeys buttons (juce::ModifierKeys extra)
    {
        return extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks,
                            juce::Point<float> pressedAt, bool dragged) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component,
                                 juce::Time::getCurrentTime(), pressedAt, downTime, clicks, dragged);
    }

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Time downTime = juce::Time::getCurrentTime();
};
