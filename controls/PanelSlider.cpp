/*
 * A linear slider that installs its nested look-and-feel and writes its hint text into the owner's
 * hint label on enter and clears it on exit. For each style, drawLinearSlider works out the start
 * and end of the value track, strokes it in yellow and places a white dot at its end.
 */
#include "PanelSlider.h"
#include "ZuboAudioColours.h"

// The value-label holder and the name are accepted but not stored.
PanelSlider::PanelSlider (std::unique_ptr<juce::Label>& hintLabelHolder, std::unique_ptr<juce::Label>&,
                          juce::String, juce::String hintTextToUse)
    : hintLabel (hintLabelHolder),
      hintText (std::move (hintTextToUse))
{
    setLookAndFeel (&lookAndFeel);
}

PanelSlider::~PanelSlider()
{
    // This detaches the member look-and-feel before it is destroyed ahead of the Slider base.
    setLookAndFeel (nullptr);
}

void PanelSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (hintLabel != nullptr)
        hintLabel->setText (hintText, juce::dontSendNotification);
}

void PanelSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (hintLabel != nullptr)
        hintLabel->setText ({}, juce::dontSendNotification);
}

void PanelSlider::SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                       float sliderPos, float minSliderPos, float maxSliderPos,
                                                       juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const float shortSide = horizontal ? fh : fw;

    const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    const bool threeValue = style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;

    // Where a position along the track lies: across-coordinate first, then along.
    const auto along = [horizontal] (float position, float across)
    {
        return horizontal ? juce::Point<float> (position, across) : juce::Point<float> (across, position);
    };

    juce::Point<float> minPoint, maxPoint, thumbPoint;

    // Multi-value styles take both ends from the thumb positions and sit halfway across, without
    // adding x or y. A single-value horizontal track runs from the left edge to sliderPos, and a
    // vertical one runs from the bottom edge up to sliderPos.
    if (twoValue || threeValue)
    {
        const float across = horizontal ? fh * 0.5f : fw * 0.5f;
        minPoint = along (minSliderPos, across);
        maxPoint = along (maxSliderPos, across);
        thumbPoint = along (sliderPos, across);
    }
    else
    {
        minPoint = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f) : juce::Point<float> (fx + fw * 0.5f, fy + fh);
        maxPoint = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f) : juce::Point<float> (fx + fw * 0.5f, sliderPos);
    }

    // A three-value track stops at the middle thumb. Otherwise it stops at maxPoint, which for
    // single-value styles is the value itself, so the dot marks the value.
    const auto trackEnd = threeValue ? thumbPoint : maxPoint;
    // The thumb radius is used as the dot's full width: a radius of 8 gives an 8-pixel dot.
    const auto thumbDiameter = (float) getSliderThumbRadius (slider);

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (trackEnd);

    g.setColour (ZuboAudioColours::yellow);
    // The stroke is 15% of the short side, capped at 3: a 12-pixel-tall track gives 1.8 and a
    // 30-pixel-tall one gives 3.
    g.strokePath (valueTrack, juce::PathStrokeType (juce::jmin (0.15f * shortSide, 3.0f),
                                                    juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (trackEnd));
}
