#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The picture buttons of the preset bar.

    Each draws one row of a picture whose three states are stacked vertically in equal rows
    (row 0 resting, row 1 highlighted; row 2 is not used), scaled to fit the button and centred.
    While the pointer is over a button it writes a short hint into one of the owner's hint
    labels, reached through the owner's holder, so the label may be created after the button.
*/

/** A press button: `onClick` runs on every mouse press, whatever the button. Shows row 1 while
    hovered. */
class ZUVPresetButton : public juce::Component
{
public:
    ZUVPresetButton (std::unique_ptr<juce::Label>& hintLabel, juce::String hintText);
    ~ZUVPresetButton() override;

    /** 2 save, 3 load, 4 reset, 5 save as default: takes that picture. Any other id changes
        nothing (the previous and next buttons get their pictures assigned to `image`). */
    void setId (int id);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Image image;

private:
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String hintText;
    bool hovered = false;

public:
    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZUVPresetButton)
};

/** An on/off button (solo, hint texts): flips on a completed click, shows row 1 while on, and
    names its state in the hint label while hovered and after every click notification. */
class ZUVPresetToggleButton : public juce::ToggleButton
{
public:
    /** Ids of the two toggles. */
    enum { infoId = 6, soloId = 7 };

    explicit ZUVPresetToggleButton (std::unique_ptr<juce::Label>& hintLabel);
    ~ZUVPresetToggleButton() override;

    /** Keeps the id; 6 and 7 also take the info and the solo picture. */
    void setId (int newId);

    /** "solo on", "tooltips off", ... for the id and the current state; empty for other ids. */
    juce::String getStateHint() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Runs after each click notification (a completed click or a notifying setToggleState),
        once the state hint is written. Use this rather than `onClick`, which the button keeps
        for itself. */
    std::function<void()> onToggled;

    juce::Image image;

private:
    void handleClick();

    std::unique_ptr<juce::Label>& hintLabel;
    int id = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZUVPresetToggleButton)
};
