#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The picture button that opens and closes the tweak panel. It shows one frame of a 14-frame
    film strip; while its timer runs it steps one frame per tick towards the other end of the
    strip and stops there, ready to run back the other way.
*/
class CalibrateButton : public juce::ToggleButton,
                        public juce::Timer
{
public:
    CalibrateButton();
    ~CalibrateButton() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** Timer interval of one frame step, in milliseconds. */
    static constexpr int frameIntervalMs = 16;

    juce::Image filmStrip;
    bool animating = false;
    int numFrames = 14;
    int currentFrame = 0;
    int frameStep = 1;
};
