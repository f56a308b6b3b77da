/*
 * Maps presses and drags on the thumb, or anywhere with the grab modifier, to 0..100 raw values
 * for two parameters through the parameter manager, bracketing each drag with host change
 * gestures. paint places the thumb from the parameters' normalised values and records its centre,
 * which the hover, press and double-click hit tests read, so hits follow the last painted
 * position. Listeners added in the constructor and removed in the destructor turn outside
 * parameter changes into repaints.
 */
#include "JoystickControl.h"

#include "ZuboAudioColours.h"

#include <cmath>

#if JUCE_MAC
// The Mac roles use this raw flag value, so it must equal JUCE's command flag.
static_assert (JoystickControl::macCommandKey == juce::ModifierKeys::commandModifier);
#endif

JoystickControl::ModifierRoles JoystickControl::modifierRolesFor (bool macKeyboard)
{
    // On both keyboards Control both grabs anywhere and holds wet-dry, so a Control drag that
    // starts off the thumb moves only the amount.
    if (macKeyboard)
        return { juce::ModifierKeys::ctrlModifier, macCommandKey, juce::ModifierKeys::ctrlModifier };

    return { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier };
}

JoystickControl::JoystickControl (ParameterManager& manager, juce::String horizontalParamID,
                                  juce::String verticalParamID, std::unique_ptr<juce::Label>& hintLabelHolder,
                                  juce::String hint)
    : hintLabel (hintLabelHolder),
      hintText (std::move (hint)),
      xParamID (std::move (horizontalParamID)),
      yParamID (std::move (verticalParamID)),
      parameterManager (&manager)
{
    setRepaintsOnMouseActivity (true);
    parameterManager->apvts->addParameterListener (xParamID, this);
    parameterManager->apvts->addParameterListener (yParamID, this);
}

JoystickControl::~JoystickControl()
{
    parameterManager->apvts->removeParameterListener (xParamID, this);
    parameterManager->apvts->removeParameterListener (yParamID, this);
}

juce::RangedAudioParameter* JoystickControl::parameter (const juce::String& id) const
{
    return parameterManager->apvts->getParameter (id);
}

float JoystickControl::rawValue (const juce::String& id) const
{
    if (auto* value = parameterManager->apvts->getRawParameterValue (id))
        return value->load();

    return 0.0f;
}

float JoystickControl::normalisedValue (const juce::String& id) const
{
    if (auto* p = parameter (id))
        return p->getValue();

    return 0.0f;
}

void JoystickControl::setHint (const juce::String& text)
{
    if (hintLabel != nullptr)
        hintLabel->setText (text, juce::dontSendNotification);
}

bool JoystickControl::isOnThumb (const juce::MouseEvent& e) const
{
    // Strictly inside hitRadius pixels of the centre recorded by the last paint; before the first
    // paint that centre is the origin.
    return (float) hitRadius > std::hypot (e.position.x - thumbCentre.x, e.position.y - thumbCentre.y);
}

void JoystickControl::setSlidersFromPosition (juce::Point<int> position, bool moveX, bool moveY)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto half = thumbSize * 0.5f;

    // A pad no larger than the thumb still maps to finite values.
    const auto travelX = juce::jmax (w - thumbSize, 1.0f);
    const auto travelY = juce::jmax (h - thumbSize, 1.0f);

    int reportedX, reportedY;

    if (moveX)
    {
        // On a 120-pixel pad with the 19-pixel thumb, travel is 101, so x = 60 gives (60 - 9.5) /
        // 101 = 0.5, a raw 50; pointers past either edge clamp to 0 or 100.
        const auto nx = juce::jlimit (0.0f, 1.0f, ((float) position.x - half) / travelX);
        parameterManager->setRawValue (xParamID, nx * 100.0f);
        reportedX = juce::roundToInt (nx * 100.0f);
    }
    else
    {
        reportedX = juce::roundToInt (rawValue (xParamID));
    }

    if (moveY && ! soloActive)
    {
        // Flipped so the top of the pad is 100 and the bottom 0.
        const auto ny = juce::jlimit (0.0f, 1.0f, 1.0f - ((float) position.y - half) / travelY);
        parameterManager->setRawValue (yParamID, ny * 100.0f);
        reportedY = juce::roundToInt (ny * 100.0f);
    }
    else
    {
        reportedY = juce::roundToInt (rawValue (yParamID));
    }

    if (onValuesChanged)
        onValuesChanged (reportedX, reportedY, true);
}

void JoystickControl::mouseMove (const juce::MouseEvent& e)
{
    // Over the thumb the current values and hint are shown; elsewhere both are cleared. A repaint
    // happens only when the hover state changes.
    if (isOnThumb (e))
    {
        if (onValuesChanged)
            onValuesChanged (juce::roundToInt (rawValue (xParamID)), juce::roundToInt (rawValue (yParamID)), true);

        setMouseCursor (juce::MouseCursor::PointingHandCursor);

        if (! hovered)
        {
            hovered = true;
            repaint();
        }

        setHint (hintText);
    }
    else
    {
        if (onValuesChanged)
            onValuesChanged (0, 0, false);

        setMouseCursor (juce::MouseCursor::NormalCursor);

        if (hovered)
        {
            hovered = false;
            repaint();
        }

        setHint ({});
    }
}

void JoystickControl::mouseDown (const juce::MouseEvent& e)
{
    // A press counts when it lands on the thumb or carries the grab-anywhere modifier; the thumb
    // jumps to the pointer before the host gestures begin.
    if (isOnThumb (e) || e.mods.testFlags (modifierRoles.grabAnywhere))
    {
        setSlidersFromPosition ({ e.x, e.y }, true, true);
        repaint();
        dragging = true;

        for (const auto& id : { xParamID, yParamID })
            if (auto* p = parameter (id))
                p->beginChangeGesture();
    }
    else
    {
        dragging = false;
    }

    // Every press is also passed to the parent in the parent's coordinates, whether or not it
    // started a drag.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void JoystickControl::mouseDrag (const juce::MouseEvent& e)
{
    // Drags from a press that missed the thumb without the grab modifier do nothing.
    if (! dragging)
        return;

    // Each hold modifier is read on every drag event, so pressing or releasing one mid-drag
    // changes which axes follow.
    setSlidersFromPosition ({ e.x, e.y },
                            ! e.mods.testFlags (modifierRoles.holdAmount),
                            ! e.mods.testFlags (modifierRoles.holdWetDry));
    repaint();
}

void JoystickControl::mouseUp (const juce::MouseEvent& e)
{
    // A release always clears hover and the readout; gestures end only for presses that started a
    // drag.
    hovered = false;

    if (onValuesChanged)
        onValuesChanged (0, 0, false);

    if (dragging)
        for (const auto& id : { xParamID, yParamID })
            if (auto* p = parameter (id))
                p->endChangeGesture();

    if (auto* parent = getParentComponent())
        parent->mouseUp (e.getEventRelativeTo (parent));
}

void JoystickControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isOnThumb (e))
        return;

    parameterManager->setRawValue (xParamID, parameterManager->params.at (xParamID).defaultValue);
    parameterManager->setRawValue (yParamID, parameterManager->params.at (yParamID).defaultValue);
}

void JoystickControl::parameterChanged (const juce::String&, float)
{
    // On the message thread the repaint is immediate; other threads post a coalesced async request
    // instead.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
    else
        repaintRequest.triggerAsyncUpdate();
}

void JoystickControl::paint (juce::Graphics& g)
{
    const double xn = normalisedValue (xParamID);
    // yf is the distance from the top as a fraction; solo pins it to 0, the top edge.
    const double yf = soloActive ? 0.0 : 1.0 - (double) normalisedValue (yParamID);

    const double half = thumbSize * 0.5;
    const double travelX = juce::jmax ((double) getWidth() - thumbSize, 0.0) - 0.25;
    const double travelY = juce::jmax ((double) getHeight() - thumbSize, 0.0) - 0.25;
    // Offsets are truncated to whole pixels; on a 120-pixel pad travel is 100.75, so xn = 0.5 puts
    // the centre at 50 + 9.5 + 1.25 = 60.75.
    const auto cx = std::trunc (travelX * xn) + half + 1.25;
    const auto cy = std::trunc (travelY * yf) + half + 1.25;
    thumbCentre = { (float) cx, (float) cy };

    // The outline thins to 2.5 while hovered; the ellipse is the thumb size less half the stroke,
    // anchored at its top-left corner.
    const auto stroke = hovered ? 2.5f : 3.0f;
    const juce::Rectangle<float> area (thumbCentre.x - thumbSize / 2, thumbCentre.y - thumbSize / 2,
                                       thumbSize - stroke / 2, thumbSize - stroke / 2);

    g.setColour (ZuboAudioColours::sliderThumb.withAlpha (1.0f));
    g.fillEllipse (area);
    g.setColour (ZuboAudioColours::sliderThumbOutline.withAlpha (1.0f));
    g.drawEllipse (area, stroke);
}

//==============================================================================
JoystickControl::JoystickBackground::JoystickBackground()
{
    setInterceptsMouseClicks (false, false);
}

JoystickControl::JoystickBackground::~JoystickBackground() = default;

void JoystickControl::JoystickBackground::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int w2 = w / 2, h2 = h / 2;
    const juce::Colour solid (0xFF424242), clear (0x00424242);

    g.setColour (solid);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);

    struct Bar
    {
        juce::Rectangle<int> area;
        juce::Point<int> from;
        bool fromOpaque;
        juce::Point<int> to;
    };

    // Each one-pixel bar along a centre line fades from transparent, 10 pixels in from the top or
    // left, to solid at the centre, or from solid at the centre to transparent at the bottom or
    // right edge, so the cross is darkest in the middle. Overrunning bars are clipped to the
    // component.
    const Bar bars[] {
        { { w2 - 1, -20, 1, h2 + 20 }, { w2, 10 }, false, { w2, h2 } },   // upper vertical
        { { w2 - 1, h2, 1, h2 + 20 },  { w2, h2 }, true,  { w2, h } },    // lower vertical
        { { 0, h2, w2, 1 },            { 10, h2 }, false, { w2, h2 } },   // left horizontal
        { { w2, h2, w2, 1 },           { w2, h2 }, true,  { w, h2 } },    // right horizontal
    };

    for (const auto& bar : bars)
    {
        g.setGradientFill (juce::ColourGradient (bar.fromOpaque ? solid : clear, bar.from.toFloat(),
                                                 bar.fromOpaque ? clear : solid, bar.to.toFloat(), false));
        g.fillRect (bar.area);
    }
}
