#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

#include "AdvancedPanel.h"
#include "BypassScreen.h"
#include "CalibrateButton.h"
#include "JoystickControl.h"
#include "GainReductionGraphComponent.h"
#include "GradientGraphComponent.h"
#include "OpenBypass.h"
#include "OversampleDropdown.h"
#include "PanelSlider.h"
#include "PluginProcessor.h"
#include "PresetComponent.h"
#include "ZUBOResizeCorner.h"
#include "ZUVPresetButton.h"

/**
    The whole user interface: one component of the fixed logical size 520 x 644 that the window
    scales as a whole. It owns every control, binds each to its parameter, to the shared hint
    labels and to the editor actions, lays them out in fixed coordinates and paints the
    background picture. updateGUI() brings it up to date with the processor; the window calls it
    every 33 ms (nothing here listens to parameters for that purpose).
*/
class TemplateEditorComponent : public juce::Component
{
public:
    TemplateEditorComponent (TemplateEffectAudioProcessor&, ZUBOResizeCorner&);
    ~TemplateEditorComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Solo, hint visibility, bypass overlay, graphs, value read-outs and hover hints. */
    void updateGUI();

    /** Writes a property of the state now, or at the next refresh while another thread holds
        the state: the editor never waits for it once it is open. What is still unwritten when
        the window closes goes in then (storePendingState()). */
    void writeState (const juce::Identifier& key, const juce::var& value);

    /** Stores everything that writeState() kept for a later refresh. For the window's close,
        which holds the state for it (and so may have waited for a host). */
    void storePendingState (TemplateEffectAudioProcessor::ScopedStateAccess& heldState);

    /** Fixed notation with one decimal, as "%.1f" writes it ("-0.0" keeps its sign). */
    static juce::String formatOneDecimal (double value);

    TemplateEffectAudioProcessor& audioProcessor;

    std::unique_ptr<juce::Label> centreHintLabel;
    std::unique_ptr<juce::Label> tweakHintLabel;
    std::unique_ptr<juce::Label> leftHintLabel;
    std::unique_ptr<juce::Label> rightHintLabel;
    std::unique_ptr<juce::Label> cornerHintLabel;

    juce::Image backgroundImage;

    OversampleDropdown oversampleDropdown;
    ZUBOResizeCorner& resizeCorner;
    CalibrateButton calibrateButton;
    AdvancedPanel advancedPanel;
    JoystickControl joystick;
    JoystickControl::JoystickBackground joystickBackground;

    juce::StringArray axisNames;
    juce::OwnedArray<juce::Label> axisLabels;

    BypassScreen bypassScreen;
    OpenBypass openBypass;
    GainReductionGraphComponent gainReductionGraph;
    GradientGraphComponent gradientGraph;

    PresetWindow presetWindow;
    PresetCombo presetCombo;

    ZUVPresetButton previousPresetButton, nextPresetButton, savePresetButton, loadPresetButton, resetButton,
        saveDefaultButton;
    ZUVPresetToggleButton soloToggle, infoToggle;

    PanelSlider autogainSlider;
    std::unique_ptr<juce::Label> autogainValueLabel;
    PanelSlider outputSlider;
    std::unique_ptr<juce::Label> outputValueLabel;

    int lastBypass = -1;
    int lastSolo = -1;
    int lastHintsHidden = -1;

    juce::AudioProcessorValueTreeState::SliderAttachment outputAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment autogainAttachment;
    juce::AudioProcessorValueTreeState::ButtonAttachment soloAttachment;

    /** Tells the user something went wrong: an asynchronous warning box over the editor. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

private:
    void onTweakButtonClicked();
    void onInfoToggled();
    void onPreviousPresetClicked();
    void onNextPresetClicked();
    void onSavePresetClicked();
    void onLoadPresetClicked();
    void onSaveDefaultClicked();
    void onResetClicked();
    void onPadValuesChanged (int x, int y, bool active);
    /** A save or load from the preset bar, or a save as default, that did not happen: says which
        file ("The preset" where there is none, as for a dialog's answer that named no file) and
        why. */
    void reportFailure (const juce::String& title, const juce::File& file, const juce::String& failedTo,
                        const juce::Result& result);
    /** True, after a warning with the given title, when there is no data folder to keep presets
        and the default state in. */
    bool reportNoDataFolder (const juce::String& title);

    float rawValue (const juce::String& parameterID) const;
    // Editor properties of the parameter state tree. The waiting read is for construction only.
    bool stateFlag (const juce::Identifier& key) const;
    /** The property (as last written, when that is still to be stored), or nothing while
        another thread holds the state (a host restoring it): the refresh and the layout never
        wait for it. */
    std::optional<bool> stateFlagIfFree (const juce::Identifier& key);
    /** Stores what writeState() could not; false while some of it is left. */
    bool writePendingState();

    juce::Font labelFont (float height) const;

    const juce::Identifier helpKey;
    juce::Image scaledBackground; // backgroundImage at the size it has on screen (paint only)
    juce::Typeface::Ptr typeface;
    // The first refresh runs inside the constructor, before the window has built its corner.
    bool constructing = true;
    // "adv_panel" as last read or written; the layout uses it while the state is busy.
    bool layoutPanelOpen = false;
    juce::Component::SafePointer<juce::AlertWindow> warningBox;
    // Properties written while another thread held the state, stored at the next refresh.
    juce::NamedValueSet pendingState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplateEditorComponent)
};
