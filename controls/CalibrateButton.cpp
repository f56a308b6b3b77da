/*
 * Each timer tick moves currentFrame by frameStep and repaints; at either end of the strip the
 * step flips, animating clears and the timer stops.
 */
#include "CalibrateButton.h"

#include <BinaryData.h>

namespace
{
constexpr int frameWidth = 258, frameHeight = 84;
}

CalibrateButton::CalibrateButton()
    : juce::ToggleButton (juce::String()),
      filmStrip (juce::ImageCache::getFromMemory (BinaryData::Tweak_Button_png, BinaryData::Tweak_Button_pngSize))
{
}

CalibrateButton::~CalibrateButton() = default;

void CalibrateButton::paint (juce::Graphics& g)
{
    // Source frames are 258 by 84 pixels, drawn at one third of that size.
    g.drawImage (filmStrip, 0, 0, 86, 28, 0, currentFrame * frameHeight, frameWidth, frameHeight);
}

void CalibrateButton::timerCallback()
{
    animating = true;
    currentFrame += frameStep;
    repaint();

    // Starting at frame 0 with step 1, thirteen ticks reach frame 13, which stops the timer with
    // the step set to -1.
    if (currentFrame == 0)
    {
        frameStep = 1;
        animating = false;
        stopTimer();
    }
    else if (currentFrame == numFrames - 1)
    {
        frameStep = -1;
        animating = false;
        stopTimer();
    }
}
