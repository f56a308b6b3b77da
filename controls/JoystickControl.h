#pragma once

#include "ParameterManager.h"
#include "TooltipTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The amount and wet-dry pad: one round thumb on a square area sets two parameters at once.
    Left to right is the horizontal parameter (compression amount), bottom to top the vertical one
    (wet-dry), both 0 to 100.

    Drag the thumb to move both values; hold the "hold amount" key to move only wet-dry, the
    "hold wet-dry" key to move only the amount. A press with the "grab anywhere" key moves the thumb
    to the pointer from anywhere on the pad. A double-click on the thumb resets both parameters to
    their defaults. While solo is on, wet-dry is frozen and the thumb sits at the top edge.

    The thumb is drawn where the parameters say, so it follows host automation and preset loads:
    parameter changes from any thread only schedule a repaint on the message thread.
*/
class JoystickControl : public juce::Component,
                        public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Which modifier flags play which role on the pad. */
    struct ModifierRoles
    {
        int grabAnywhere;   // a press anywhere moves the thumb to the pointer
        int holdAmount;     // a drag moves wet-dry only
        int holdWetDry;     // a drag moves the amount only
    };

    /** The roles for a Mac keyboard (Control grabs anywhere and holds wet-dry, Command holds the
        amount) or for any other keyboard. Elsewhere JUCE reports the Control key as the command
        key, so Shift takes the role of Command there; Alt is left to the window manager. */
    static ModifierRoles modifierRolesFor (bool macKeyboard);

    /** The modifier flag of the Command key on a Mac keyboard. */
    static constexpr int macCommandKey = 8;

   #if JUCE_MAC
    static constexpr bool hasMacKeyboard = true;
   #else
    static constexpr bool hasMacKeyboard = false;
   #endif

    JoystickControl (ParameterManager& manager, juce::String horizontalParamID, juce::String verticalParamID,
                     std::unique_ptr<juce::Label>& hintLabelHolder, juce::String hint = getTooltipText ("node"));
    ~JoystickControl() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Any thread: repaints on the message thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Maps a pad position to the parameters (only the axes asked for, wet-dry never while solo
        is on) and reports the values through onValuesChanged. */
    void setSlidersFromPosition (juce::Point<int> position, bool moveX, bool moveY);

    /** Called with the amount and wet-dry in whole percent and true, or with 0, 0, false when
        there is nothing to show. Message thread. */
    std::function<void (int x, int y, bool active)> onValuesChanged;

    bool soloActive = false;
    float thumbSize = 19.0f;
    juce::Point<float> thumbCentre;     // written by paint, read by the hit test
    bool hovered = false;
    bool dragging = false;
    int hitRadius = 10;
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String hintText;
    juce::String xParamID;
    juce::String yParamID;
    ParameterManager* parameterManager;

    ModifierRoles modifierRoles = modifierRolesFor (hasMacKeyboard);

    /** The frame and the crosshair behind the pad; lets every click through. */
    class JoystickBackground : public juce::Component
    {
    public:
        JoystickBackground();
        ~JoystickBackground() override;
        void paint (juce::Graphics& g) override;
    };

private:
    bool isOnThumb (const juce::MouseEvent& e) const;
    float rawValue (const juce::String& id) const;
    float normalisedValue (const juce::String& id) const;
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    void setHint (const juce::String& text);

    /** Brings repaint requests from other threads to the message thread, coalesced, without
        allocating on the calling thread; cancelled when the pad goes away. */
    struct RepaintRequest : juce::AsyncUpdater
    {
        explicit RepaintRequest (juce::Component& c) : owner (c) {}
        ~RepaintRequest() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { owner.repaint(); }
        juce::Component& owner;
    };

    RepaintRequest repaintRequest { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JoystickControl)
};
