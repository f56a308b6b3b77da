// The panel slider's painted track and thumb, and its hint.
#include "PaintedImages.h"
#include "PanelSlider.h"
#include "SyntheticMouse.h"
#include "ZuboAudioColours.h"

#include <gtest/gtest.h>

namespace
{
// Builds a slider tied to the caller's hint and value label holders, with the key "output" and its
// hint sentence. The holders are passed by reference: the hover test fills them only after the
// slider exists and still sees the hint text arrive.
std::unique_ptr<PanelSlider> makeSlider (std::unique_ptr<juce::Label>& hint, std::unique_ptr<juce::Label>& value,
                                         juce::Slider::SliderStyle style, int width, int height, double proportion)
{
    auto slider = std::make_unique<PanelSlider> (hint, value, "output", "sets the global output volume");
    slider->setSliderStyle (style);
    // With no text box, the painted image holds only the track and thumb, so the column checks
    // below measure nothing else.
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setRange (0.0, 1.0);
    // The value is set without notifying listeners, so no label is touched while the slider is
    // only being built.
    slider->setValue (proportion, juce::dontSendNotification);
    slider->setBounds (0, 0, width, height);
    return slider;
}

/** Painted coverage across a horizontal slider at column x: the sum of alpha down the column. */
float columnCoverage (const juce::Image& image, int x)
{
    float sum = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}
} // namespace

TEST (PanelSlider, TrackAndThumbFollowTheSliderHeight)
{
    struct Case { int height; float track; float thumb; };
    // From these rows, the track is 1.5 px thick at height 10 and 3 px from height 20 on, so it is
    // capped at 3. The thumb is half the height up to 20 and then caps at 12.
    const Case cases[] { { 10, 1.5f, 5.0f }, { 20, 3.0f, 10.0f }, { 30, 3.0f, 12.0f } };

    std::unique_ptr<juce::Label> hint, value;

    for (const auto& c : cases)
    {
        // An odd width puts the middle value on a pixel's centre.
        auto slider = makeSlider (hint, value, juce::Slider::LinearHorizontal, 121, c.height, 0.5);
        const auto image = PaintedImages::paintToImage (*slider);
        // The position is truncated to a whole column. With width 121 and proportion 0.5, that
        // column is the one under the thumb's centre.
        const auto thumbX = (int) slider->getPositionOfValue (0.5);

        // The thumb's centre column is the most covered one, and its coverage is the diameter.
        int mostCovered = 0;
        // Only a strictly larger sum replaces the current best, so a tie keeps the leftmost
        // column. The tolerance of 1 below allows for a neighbour winning.
        for (int x = 0; x < image.getWidth(); ++x)
            if (columnCoverage (image, x) > columnCoverage (image, mostCovered))
                mostCovered = x;

        SCOPED_TRACE (c.height);
        EXPECT_NEAR (mostCovered, thumbX, 1);
        EXPECT_NEAR (columnCoverage (image, thumbX), c.thumb, 0.2f);
        // Half way to the thumb is deep inside the filled track, away from the thumb and the
        // track's start. At height 20 that column must sum to about 3.
        EXPECT_NEAR (columnCoverage (image, thumbX / 2), c.track, 0.05f);
        // Exactly zero means not even an antialiased edge reaches half way between the thumb and
        // the right edge.
        EXPECT_EQ (columnCoverage (image, (thumbX + image.getWidth()) / 2), 0.0f);   // no background track

        // Only the hue is compared, so the check holds whatever alpha or shading the track pixel
        // carries.
        const auto trackPixel = image.getPixelAt (thumbX / 2, c.height / 2);
        EXPECT_NEAR (trackPixel.getHue(), ZuboAudioColours::yellow.getHue(), 0.01f);
        // The thumb's centre pixel must be fully opaque white, with nothing blended in.
        EXPECT_EQ (image.getPixelAt (thumbX, c.height / 2), juce::Colours::white);
    }
}

TEST (PanelSlider, TrackRunsFromTheStartToTheValue)
{
    std::unique_ptr<juce::Label> hint, value;

    struct Case { juce::Slider::SliderStyle style; double proportion; };
    const Case cases[] { { juce::Slider::LinearHorizontal, 0.0 }, { juce::Slider::LinearHorizontal, 1.0 },
                         { juce::Slider::LinearVertical, 0.25 } };

    for (const auto& c : cases)
    {
        const bool horizontal = c.style == juce::Slider::LinearHorizontal;
        // A 100 by 10 image, or 10 by 100, matches the loops below: 100 steps along and 10 across.
        auto slider = makeSlider (hint, value, c.style, horizontal ? 100 : 10, horizontal ? 10 : 100, c.proportion);
        const auto image = PaintedImages::paintToImage (*slider);
        const auto valuePos = slider->getPositionOfValue (c.proportion);
        const auto startPos = slider->getPositionOfValue (0.0);

        // Along the slider: covered from the start of its range (left, or bottom) up to the thumb,
        // bare after the thumb and before the start.
        auto coverageAt = [&] (float along)
        {
            float sum = 0.0f;
            for (int across = 0; across < 10; ++across)
                sum += (horizontal ? image.getPixelAt ((int) along, across) : image.getPixelAt (across, (int) along)).getFloatAlpha();
            return sum;
        };

        // Vertical sliders start at the bottom, so the sign is flipped and a positive distance
        // always means further along the range.
        const float direction = horizontal ? 1.0f : -1.0f;
        SCOPED_TRACE (c.proportion);

        for (float along = 0.0f; along < 100.0f; along += 1.0f)
        {
            // The 0.5 measures from the pixel's centre. For vertical at 0.25, a pixel counts as
            // filled when it lies more than 4 px below the thumb and more than 2 px above the
            // start.
            const float distanceFromThumb = (along + 0.5f - valuePos) * direction;
            const float distanceFromStart = (along + 0.5f - startPos) * direction;

            // Pixels within a few pixels of the thumb or the start are left unchecked, since the
            // thumb or the track's end makes them partly covered. At proportion 0 the thumb sits
            // on the start, so no pixel is filled and every checked pixel must be bare.
            if (distanceFromThumb < -4.0f && distanceFromStart > 2.0f)
            {
                // 1.5 is the track thickness at height 10, as in the previous test.
                EXPECT_NEAR (coverageAt (along), 1.5f, 0.05f) << along;
            }
            else if (distanceFromThumb > 4.0f || distanceFromStart < -3.0f)
            {
                EXPECT_EQ (coverageAt (along), 0.0f) << along;
            }
        }
    }
}

TEST (PanelSlider, HoverShowsTheHintAndNeverTouchesTheValueLabel)
{
    std::unique_ptr<juce::Label> hint, value;
    auto slider = makeSlider (hint, value, juce::Slider::LinearHorizontal, 98, 10, 0.5);
    // The labels are made only now, after the slider, so the slider must read the holders when
    // hovered.
    hint = std::make_unique<juce::Label>();
    value = std::make_unique<juce::Label>();
    value->setText ("0.0dB", juce::dontSendNotification);

    SyntheticMouse mouse (*slider);
    mouse.enter();
    // Entering writes the hint sentence for the slider's key into the hint label.
    EXPECT_EQ (hint->getText(), "sets the global output volume");
    mouse.exit();
    // Leaving clears the hint to empty text.
    EXPECT_EQ (hint->getText(), "");
    // The value label keeps the text it was given; hovering never writes to it.
    EXPECT_EQ (value->getText(), "0.0dB");
}
