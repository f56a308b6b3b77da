/*
 * Builds and runs the plugin's whole editor surface. The constructor creates every control, wires
 * each to a parameter, a hint label and a handler, restores the panel and help flags from the
 * processor's state, and runs one refresh. After that, updateGUI() is driven from outside: it
 * polls parameters and meters and compares them with the cached last* values so that only changes
 * touch the controls. State-tree writes that cannot happen while another thread holds the state
 * are queued in pendingState and retried on each refresh. Preset and default actions go through
 * the processor's preset manager, and any failure comes back as a warning box.
 */
#include "TemplateEditorComponent.h"

#include "OutsideNumbers.h"
#include "PlatformPaths.h"
#include "TooltipTexts.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

#include <iomanip>
#include <sstream>

namespace
{
// Key of the tweak panel's open flag in the state tree. The constructor reads it with the waiting
// read, while resized() and onTweakButtonClicked() use the non-waiting read and the queued write.
const juce::Identifier panelKey ("adv_panel");
const juce::Colour hintColour (0xFFC8C8C8);
}

//==============================================================================
TemplateEditorComponent::TemplateEditorComponent (TemplateEffectAudioProcessor& p, ZUBOResizeCorner& corner)
    : audioProcessor (p),
      oversampleDropdown (*p.parameterManager.apvts, "oversampleId", leftHintLabel, getTooltipText ("oversampling")),
      resizeCorner (corner),
      advancedPanel (p, centreHintLabel),
      joystick (p.parameterManager, "minMaxId", "dryWetId", centreHintLabel, getTooltipText ("node")),
      axisNames ({ "min", "max", "dry", "wet" }),
      bypassScreen (p.parameterManager),
      openBypass (p.parameterManager, leftHintLabel, getTooltipText ("bypass")),
      gainReductionGraph (&p.meters),
      gradientGraph (&p.meters),
      presetWindow (*p.presetManager),
      presetCombo (*p.presetManager, presetWindow),
      previousPresetButton (rightHintLabel, getTooltipText ("prev")),
      nextPresetButton (rightHintLabel, getTooltipText ("next")),
      savePresetButton (rightHintLabel, getTooltipText ("save")),
      loadPresetButton (leftHintLabel, getTooltipText ("load")),
      resetButton (rightHintLabel, getTooltipText ("reset")),
      saveDefaultButton (rightHintLabel, getTooltipText ("savedefault")),
      soloToggle (leftHintLabel),
      infoToggle (rightHintLabel),
      autogainSlider (centreHintLabel, autogainValueLabel, "autogain", getTooltipText ("autogain")),
      outputSlider (centreHintLabel, outputValueLabel, "output", getTooltipText ("output")),
      outputAttachment (*p.parameterManager.apvts, "outputId", outputSlider),
      autogainAttachment (*p.parameterManager.apvts, "autogainId", autogainSlider),
      soloAttachment (*p.parameterManager.apvts, "soloID", soloToggle),
      helpKey (p.helpID),
      typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                         (size_t) BinaryData::GalanoGrotesqueRegular_otfSize))
{
    // Installed before any control can fail, so reportFailure() and reportNoDataFolder() always
    // find it set. warningBox is a SafePointer, so once the modal manager has deleted a dismissed
    // box, getComponent() is null and the delete below does nothing. At most one warning box
    // exists at a time.
    showWarning = [this] (const juce::String& title, const juce::String& message)
    {
        // Owned by the modal manager, which deletes it when dismissed; it names this editor as
        // the component it sits over, so it goes when the editor goes.
        delete warningBox.getComponent();
        warningBox = new juce::AlertWindow (title, message, juce::MessageBoxIconType::WarningIcon, this);
        warningBox->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
        // The first argument takes keyboard focus so Return triggers OK. No callback is given, and
        // the last argument has JUCE delete the box when it is dismissed.
        warningBox->enterModalState (true, nullptr, true);
    };

    gainReductionGraph.ringColour = juce::Colours::white;
    calibrateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    openBypass.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Both the overlay and the button that opens it carry the same parameter ID "bypass".
    bypassScreen.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "bypass");
    openBypass.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "bypass");

    // 1
    setWantsKeyboardFocus (true);

    // 2: the oversampling drop-down gets the parameter's choices
    oversampleDropdown.addChoices (audioProcessor.oversampleParam.choices, labelFont (12.0f));

    // 3: the five hint labels
    const auto makeHintLabel = [this] (std::unique_ptr<juce::Label>& label, juce::Justification justification,
                                       juce::Colour colour)
    {
        // These unique_ptrs are only filled here, so every later use of the hint labels, including
        // the refresh at the end of this part, must come after this lambda has run.
        label = std::make_unique<juce::Label>();
        addAndMakeVisible (*label);
        label->setText ({}, juce::dontSendNotification);
        label->setFont (labelFont (14.0f));
        label->setJustificationType (justification);
        label->setColour (juce::Label::textColourId, colour);
    };
    makeHintLabel (centreHintLabel, juce::Justification::centred, hintColour);
    makeHintLabel (tweakHintLabel, juce::Justification::centred, hintColour);
    makeHintLabel (leftHintLabel, juce::Justification::centredLeft, ZuboAudioColours::textDarkMode);
    makeHintLabel (rightHintLabel, juce::Justification::centredRight, ZuboAudioColours::textDarkMode);
    makeHintLabel (cornerHintLabel, juce::Justification::centredRight, ZuboAudioColours::textDarkMode);

    // 4: the pad's axis labels
    for (const auto& name : axisNames)
    {
        // The index order follows axisNames: 0 min, 1 max, 2 dry, 3 wet. resized(), updateGUI()
        // and onPadValuesChanged() all address labels by these indices.
        auto* label = axisLabels.add (new juce::Label ({}, name));
        label->setColour (juce::Label::textColourId, ZuboAudioColours::textDarkMode);
        label->setFont (labelFont (16.0f));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    // 5, 6
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::QUMA2_BG3_B_png, BinaryData::QUMA2_BG3_B_pngSize);
    // This first refresh runs while the two value labels are still null, which is why updateGUI()
    // null-checks them. constructing is still true, so the resize corner is not queried yet.
    updateGUI();

    // 7 to 10: the panel sliders and their value labels
    autogainValueLabel = std::make_unique<juce::Label>();
    outputValueLabel = std::make_unique<juce::Label>();
    autogainValueLabel->setJustificationType (juce::Justification::right);
    outputValueLabel->setJustificationType (juce::Justification::left);

    // Neither slider shows its own text box. Their values appear in the separate value labels that
    // updateGUI() writes while the slider is hovered or dragged.
    for (auto* slider : { &autogainSlider, &outputSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    autogainSlider.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "autogainId");
    outputSlider.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "outputId");

    addAndMakeVisible (*autogainValueLabel);
    addAndMakeVisible (*outputValueLabel);
    autogainValueLabel->setText ("autogain", juce::dontSendNotification);
    autogainValueLabel->setFont (labelFont (14.0f));
    autogainValueLabel->setColour (juce::Label::textColourId, ZuboAudioColours::textDarkMode);
    outputValueLabel->setFont (labelFont (14.0f));
    outputValueLabel->setText ("output", juce::dontSendNotification);
    outputValueLabel->setColour (juce::Label::textColourId, ZuboAudioColours::textDarkMode);

    addAndMakeVisible (outputSlider);
    addAndMakeVisible (autogainSlider);

    // 11 to 15
    addAndMakeVisible (oversampleDropdown);
    oversampleDropdown.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (calibrateButton);
    addAndMakeVisible (joystickBackground);
    addAndMakeVisible (joystick);
    joystick.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "minMaxId");
    addAndMakeVisible (gradientGraph);
    addAndMakeVisible (gainReductionGraph);
    addAndMakeVisible (advancedPanel);
    advancedPanel.setVisible (false);
    advancedPanel.toFront (false);
    // The panel sits above the pad. With the panel closed, the window 644 high and the pad 370
    // high from y 149, the pad reaches 519 and overlaps the hidden panel's 494 to 569 band. When
    // the panel opens, the pad shrinks to 295 and ends at 444.
    joystick.toBehind (&advancedPanel);

    // 16, 17: the tweak panel and its button follow the stored state
    calibrateButton.onClick = [this] { onTweakButtonClicked(); };
    // This is a waiting read, acceptable only here. Copying the result into layoutPanelOpen lets
    // the first resized() lay out correctly even if the state is busy at that moment.
    const bool panelOpen = stateFlag (panelKey);
    layoutPanelOpen = panelOpen;
    advancedPanel.setVisible (panelOpen);
    // The button is placed at the end frame that matches the stored state, with animating cleared
    // so no timer-driven move begins. A stored open panel starts on the last frame stepping by -1.
    calibrateButton.currentFrame = panelOpen ? calibrateButton.numFrames - 1 : 0;
    calibrateButton.frameStep = panelOpen ? -1 : 1;
    calibrateButton.animating = false;
    calibrateButton.repaint();

    // 18, 19: the preset strip and the browser above everything but the bar's buttons
    presetCombo.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (presetCombo);
    // The browser starts hidden and in front. mouseDown() and a change to bypass hide it again.
    addChildComponent (presetWindow);
    presetWindow.toFront (true);
    presetWindow.setTextColour (ZuboAudioColours::textDarkMode);
    presetWindow.setHighlightColour (ZuboAudioColours::yellow);

    // 20, 21: solo and info toggles
    soloToggle.setId (7);
    soloToggle.getProperties().set (ParameterManager::COMPONENT_PARAM_ID, "soloID");
    addAndMakeVisible (soloToggle);

    infoToggle.setId (6);
    // The handler is assigned before the state is set just below, so a synchronous notification
    // from that call finds it.
    infoToggle.onToggled = [this] { onInfoToggled(); };
    infoToggle.setToggleState (stateFlag (helpKey), juce::sendNotificationSync);
    addAndMakeVisible (infoToggle);

    // 22 to 27: the preset bar
    previousPresetButton.image = juce::ImageCache::getFromMemory (BinaryData::QUMA2_Icon_Prev_png,
                                                                  BinaryData::QUMA2_Icon_Prev_pngSize);
    addAndMakeVisible (previousPresetButton);
    previousPresetButton.onClick = [this] { onPreviousPresetClicked(); };
    previousPresetButton.repaint();

    nextPresetButton.image = juce::ImageCache::getFromMemory (BinaryData::QUMA2_Icon_Next_png,
                                                              BinaryData::QUMA2_Icon_Next_pngSize);
    addAndMakeVisible (nextPresetButton);
    nextPresetButton.onClick = [this] { onNextPresetClicked(); };
    nextPresetButton.repaint();

    savePresetButton.setId (2);
    addAndMakeVisible (savePresetButton);
    savePresetButton.onClick = [this] { onSavePresetClicked(); };
    savePresetButton.repaint();

    loadPresetButton.setId (3);
    addAndMakeVisible (loadPresetButton);
    loadPresetButton.onClick = [this] { onLoadPresetClicked(); };
    loadPresetButton.repaint();

    saveDefaultButton.setId (5);
    addAndMakeVisible (saveDefaultButton);
    saveDefaultButton.onClick = [this] { onSaveDefaultClicked(); };

    resetButton.setId (4);
    addAndMakeVisible (resetButton);
    resetButton.onClick = [this] { onResetClicked(); };
    resetButton.repaint();

    // 28 to 30
    joystick.onValuesChanged = [this] (int x, int y, bool active) { onPadValuesChanged (x, y, active); };
    addAndMakeVisible (openBypass);
    addChildComponent (bypassScreen);

    // A save from the dialog happens later; its outcome comes back here, as does every load
    // that failed.
    audioProcessor.presetManager->onDialogSaveFinished = [this] (const juce::File& file, const juce::Result& result)
    {
        reportFailure ("Preset not saved", file, "saved", result);
    };

    audioProcessor.presetManager->onLoadFailed = [this] (const juce::File& file, const juce::Result& result)
    {
        reportFailure ("Preset not loaded", file, "loaded", result);
    };

    // From here on, updateGUI() may ask the resize corner whether the mouse is over it.
    constructing = false;
}

TemplateEditorComponent::~TemplateEditorComponent()
{
    // These are cleared first, before any member goes, for the reason given where they are set.
    audioProcessor.presetManager->onDialogSaveFinished = nullptr;
    audioProcessor.presetManager->onLoadFailed = nullptr;
    delete warningBox.getComponent();
    oversampleDropdown.setLookAndFeel (nullptr);
}

//==============================================================================
juce::Font TemplateEditorComponent::labelFont (float height) const
{
    // Each call makes a new Font from the embedded typeface at the given height.
    return juce::Font (typeface).withHeight (height);
}

float TemplateEditorComponent::rawValue (const juce::String& parameterID) const
{
    // getRawParameterValue gives nullptr for an unknown ID, and the read then yields 0. An unknown
    // ID for "soloID" or "bypass" therefore reads as off.
    if (auto* value = audioProcessor.parameterManager.apvts->getRawParameterValue (parameterID))
        return value->load();

    return 0.0f;
}

bool TemplateEditorComponent::stateFlag (const juce::Identifier& key) const
{
    // Falls back to false when the property is absent.
    return audioProcessor.getStateProperty (key, false);
}

std::optional<bool> TemplateEditorComponent::stateFlagIfFree (const juce::Identifier& key)
{
    // Flushes first, so a value that can now be stored is stored before the read.
    writePendingState();

    // A value still queued is newer than the tree's, so it wins over the tree.
    if (const auto* written = pendingState.getVarPointer (key))
        return (bool) *written;

    // When this also gives nothing, the state is held elsewhere; callers keep their previous
    // value.
    if (const auto value = audioProcessor.getStatePropertyIfFree (key, false))
        return (bool) *value;

    return std::nullopt;
}

void TemplateEditorComponent::writeState (const juce::Identifier& key, const juce::var& value)
{
    // A second write to a key that is still queued replaces the first, so only the newest value
    // per key is ever stored.
    pendingState.set (key, value);
    writePendingState();
}

void TemplateEditorComponent::storePendingState (TemplateEffectAudioProcessor::ScopedStateAccess&)
{
    // This thread holds the state, so the writes that try for it cannot miss.
    [[maybe_unused]] const bool stored = writePendingState();
    // This is checked only in debug builds.
    jassert (stored);
}

bool TemplateEditorComponent::writePendingState()
{
    // Entries are taken from the front in insertion order. The first refusal stops the loop and
    // leaves that entry and all later ones for the next refresh.
    while (! pendingState.isEmpty())
    {
        const auto key = pendingState.getName (0);
        const auto value = pendingState.getValueAt (0);

        // For example, with adv_panel and help queued while a host restores the state, both stay
        // queued and this returns false; the next updateGUI() tries again.
        if (! audioProcessor.setStatePropertyIfFree (key, value))
            return false;

        // Listeners may have asked for another value of the same key meanwhile (the window
        // answering its scale); only the value just stored is done.
        if (const auto* still = pendingState.getVarPointer (key); still != nullptr && *still == value)
            pendingState.remove (key);
    }

    return true;
}

juce::String TemplateEditorComponent::formatOneDecimal (double value)
{
    std::ostringstream stream;
    // Rounds to one decimal: 2.36 gives "2.4" and -0.04 gives "-0.0". updateGUI() turns "-0.0"
    // into "0.0" for gain reduction.
    stream << std::fixed << std::setprecision (1) << value;
    return stream.str();
}

//==============================================================================
void TemplateEditorComponent::mouseDown (const juce::MouseEvent&)
{
    // A press on the editor's own area, outside any child that takes it, closes the preset
    // browser.
    presetWindow.setVisible (false);
}

void TemplateEditorComponent::mouseUp (const juce::MouseEvent&) {}

void TemplateEditorComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (juce::Colours::black);

    if (! backgroundImage.isValid())
        return;

    // The picture is three times the view's size. Scaling it down with high quality on every
    // frame would cost more than everything else the refresh paints, so it is scaled once to the
    // size it covers on screen and then drawn one to one.
    const auto area = getLocalBounds().toFloat();
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                               .getTransformToFit (backgroundImage.getBounds().toFloat(), area);
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // For example, a picture three times a 520 x 644 view, fitted into that view at a physical
    // scale of 2, lands as 520 x 644 on screen. It is rescaled once to 1040 x 1288 and drawn with
    // a scale of 0.5.
    const auto onScreen = backgroundImage.getBounds().toFloat().transformedBy (placement);
    const int width = juce::roundToInt (onScreen.getWidth() * pixelScale);
    const int height = juce::roundToInt (onScreen.getHeight() * pixelScale);

    // A zero-sized view or a degenerate fit leaves only the black fill.
    if (width <= 0 || height <= 0)
        return;

    // The cache is rebuilt only when the target pixel size changes, such as on a window resize or
    // a move to a screen of another scale.
    if (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
        scaledBackground = backgroundImage.rescaled (width, height, juce::Graphics::highResamplingQuality);

    g.drawImageTransformed (scaledBackground,
                            juce::AffineTransform::scale (onScreen.getWidth() / (float) width,
                                                          onScreen.getHeight() / (float) height)
                                .translated (onScreen.getX(), onScreen.getY()));
}

void TemplateEditorComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Layout never waits for the state. When it is busy, the last known flag is used.
    if (const auto panelOpen = stateFlagIfFree (panelKey))
        layoutPanelOpen = *panelOpen;

    const bool adv = layoutPanelOpen;
    // For example, at width 520, half (-200) gives 60, so the 400-wide centre hints span 60 to
    // 460.
    const auto half = [w] (int offset) { return (int) (w * 0.5 + offset); };

    centreHintLabel->setBounds (half (-200), 100, 400, 30);
    tweakHintLabel->setBounds (half (-200), 100, 400, 30);
    leftHintLabel->setBounds (34, 100, w - 68, 30);
    rightHintLabel->setBounds (leftHintLabel->getBounds());
    cornerHintLabel->setBounds (34, adv ? 465 : 538, w - 68, 30);

    presetCombo.setBounds (w / 2 - 155, 56, 310, 17);
    presetWindow.setBounds (w / 2 - 156, 76, 311, 259);
    previousPresetButton.setBounds (w / 2 + 120, 57, 16, 16);
    nextPresetButton.setBounds (w / 2 + 135, 57, 16, 16);
    loadPresetButton.setBounds (w / 2 - 175, 57, 16, 16);
    savePresetButton.setBounds (w / 2 + 160, 57, 16, 16);
    resetButton.setBounds (w - 24, 56, 18, 18);
    saveDefaultButton.setBounds (w - 42, 56, 18, 18);
    infoToggle.setBounds (w - 62, 56, 18, 18);
    soloToggle.setBounds (31, 56, 18, 18);
    oversampleDropdown.setBounds (8, 56, 21, 19);

    calibrateButton.setBounds (w / 2 - 43, h - 41, 86, 28);
    advancedPanel.setBounds (25, h - 150, w - 50, 75);

    // The open panel is 75 high, and the pad gives up exactly that much: 370 becomes 295. The axis
    // labels and corner hint move up by the same 75.
    const int padHeight = adv ? 295 : 370;
    joystick.setBounds (75, 149, 370, padHeight);
    joystickBackground.setBounds (75, 149, 370, padHeight);

    // The order matches axisNames. min and max sit left and right of the pad at its mid-height.
    // dry sits 3 px below the pad's bottom (444 or 519). wet sits above the pad's top at 149.
    const juce::Rectangle<int> axisBounds[] = { { 30, adv ? 280 : 318, 45, 30 },
                                                { 448, adv ? 280 : 318, 45, 30 },
                                                { 230, adv ? 447 : 522, 60, 20 },
                                                { 230, 124, 60, 20 } };
    // Bounded by both 4 and the array size, so a shorter axisNames cannot index past axisLabels.
    for (int i = 0; i < 4 && i < axisLabels.size(); ++i)
        axisLabels[i]->setBounds (axisBounds[i]);

    gainReductionGraph.setBounds (75, 149, 370, padHeight);
    gradientGraph.setBounds (75, 149, 370, padHeight);
    bypassScreen.setBounds (0, 0, w, h);
    openBypass.setBounds (40, 3, 84, 54);

    // At width 520 the output slider starts at 331, and its read-out at half (171), which is 431,
    // just past the slider's 99 px.
    outputSlider.setBounds (half (71), h - 33, 99, 10);
    autogainSlider.setBounds (88, h - 33, 98, 10);

    if (outputValueLabel != nullptr)
        outputValueLabel->setBounds (half (71 + 100), h - 36, 60, 15);

    if (autogainValueLabel != nullptr)
        autogainValueLabel->setBounds (29, h - 36, 60, 15);
}

//==============================================================================
void TemplateEditorComponent::updateGUI()
{
    // What could not be stored while another thread held the state goes in now, if it can.
    writePendingState();

    // Solo freezes the pad's wet-dry axis.
    const int solo = OutsideNumbers::truncate (rawValue ("soloID"));

    // lastSolo starts at -1, so the first refresh always applies the solo state. lastHintsHidden
    // and lastBypass work the same way.
    if (solo != lastSolo)
    {
        lastSolo = solo;
        joystick.soloActive = (solo == 1);
        joystick.repaint();
    }

    // The centre and tweak hints show only while hints are switched on. While a host holds the
    // state (restoring it) they stay as they are until a later tick.
    if (const auto help = stateFlagIfFree (helpKey))
    {
        const int hidden = *help ? 0 : 1;

        if (hidden != lastHintsHidden)
        {
            lastHintsHidden = hidden;
            centreHintLabel->setVisible (*help);
            tweakHintLabel->setVisible (*help);
        }
    }

    // Bypass: the overlay follows the parameter; turning bypass on closes the browser.
    const int bypass = OutsideNumbers::truncate (rawValue ("bypass"));

    if (bypass != lastBypass)
    {
        lastBypass = bypass;
        // The overlay follows its own parameter with strict 0.5 thresholds. A value of exactly 0.5
        // leaves it as it is.
        const float overlayValue = rawValue (bypassScreen.parameterID);

        if (bypassScreen.isVisible() && overlayValue < 0.5f)
            bypassScreen.setVisible (false);
        else if (! bypassScreen.isVisible() && overlayValue > 0.5f)
            bypassScreen.setVisible (true);

        // Any nonzero bypass closes the preset browser. Switching bypass off does not reopen it.
        if (lastBypass != 0)
            presetWindow.setVisible (false);
    }

    // The graphs repaint on every tick, whether or not anything changed.
    gradientGraph.repaint();
    gainReductionGraph.repaint();

    if (outputValueLabel != nullptr)
    {
        juce::String text ("output");

        if (outputSlider.isMouseOverOrDragging())
        {
            const auto value = rawValue ("outputId");
            // For example, 3.26 shows "+3.3dB", 0 shows "0.0dB" with no sign, and -1.5 shows
            // "-1.5dB".
            text = (value > 0.0f ? "+" : "") + formatOneDecimal (value) + "dB";
        }
        else if (joystick.hovered)
        {
            const auto level = formatOneDecimal ((float) audioProcessor.meters.getMaxValue (1));
            // The label shows "-inf" when the level formats to exactly "-96.0".
            text = level == "-96.0" ? juce::String ("-inf") : level + "dB";
        }

        outputValueLabel->setText (text, juce::dontSendNotification);
    }

    if (autogainValueLabel != nullptr)
    {
        const bool showValue = autogainSlider.isMouseOverOrDragging() || joystick.hovered;
        // For example, 49.6 shows "50%".
        autogainValueLabel->setText (showValue ? juce::String (juce::roundToInt (rawValue ("autogainId"))) + "%"
                                               : juce::String ("autogain"),
                                     juce::dontSendNotification);
    }

    const auto setAxisText = [this] (int index, const juce::String& text)
    {
        // OwnedArray's operator[] gives nullptr out of range, so missing labels are skipped.
        if (auto* label = axisLabels[index])
            label->setText (text, juce::dontSendNotification);
    };

    if (joystick.hovered)
    {
        auto reduction = formatOneDecimal (audioProcessor.meters.getMaxValue (0));

        if (reduction == "-0.0")
            reduction = "0.0";

        setAxisText (0, "agr\n" + reduction);

        // With solo on, the read-out is fixed at dry 0% and wet 100%, whatever dryWetId holds.
        if (lastSolo == 1)
        {
            setAxisText (2, "dry 0%");
            setAxisText (3, "wet 100%");
        }
        else
        {
            // For example, wet 30 shows "dry 70%" and "wet 30%".
            const int wet = OutsideNumbers::truncate (rawValue ("dryWetId"));
            setAxisText (2, "dry " + juce::String (100 - wet) + "%");
            setAxisText (3, "wet " + juce::String (wet) + "%");
        }
    }
    else
    {
        // Label 1 is not reset here; onPadValuesChanged() owns its text.
        setAxisText (0, axisNames[0]);
        setAxisText (2, axisNames[2]);
        setAxisText (3, axisNames[3]);
    }

    // The guard keeps the first refresh, inside the constructor, away from the corner.
    const bool cornerHovered = ! constructing && resizeCorner.isMouseOver();
    cornerHintLabel->setText (cornerHovered ? "resize plugin window" : "", juce::dontSendNotification);
    tweakHintLabel->setText (calibrateButton.isMouseOver() ? getTooltipText ("calibrate") : juce::String(),
                             juce::dontSendNotification);
}

//==============================================================================
void TemplateEditorComponent::onTweakButtonClicked()
{
    // A click during the button's animation does not toggle the panel, but the layout is still
    // redone.
    if (! calibrateButton.animating)
    {
        calibrateButton.startTimer (16);
        // Toggles from the panel's actual visibility rather than from the stored flag, then queues
        // the write. The next resized() sees the new value even if the state is busy.
        layoutPanelOpen = ! advancedPanel.isVisible();
        writeState (panelKey, layoutPanelOpen);
        advancedPanel.setVisible (layoutPanelOpen);
    }

    resized();
}

void TemplateEditorComponent::onInfoToggled()
{
    // Only the flag is written. updateGUI() then shows or hides the centre and tweak hints when
    // the state is free.
    writeState (helpKey, infoToggle.getToggleState());
}

void TemplateEditorComponent::onPreviousPresetClicked() { audioProcessor.presetManager->incrementPreset (false); }

void TemplateEditorComponent::onNextPresetClicked() { audioProcessor.presetManager->incrementPreset (true); }

void TemplateEditorComponent::onSavePresetClicked()
{
    // The outcome of this save arrives later through onDialogSaveFinished, which is set in the
    // constructor.
    if (! reportNoDataFolder ("Preset not saved"))
        audioProcessor.presetManager->savePreset (juce::File());
}

void TemplateEditorComponent::onLoadPresetClicked()
{
    if (! reportNoDataFolder ("Preset not loaded"))
        audioProcessor.presetManager->loadPreset (PresetManager::Preset (juce::File(), juce::Identifier()));
}

void TemplateEditorComponent::onSaveDefaultClicked()
{
    if (! reportNoDataFolder ("Default not saved"))
        reportFailure ("Default not saved", PlatformPaths::getSettingsFile (audioProcessor.dataFolder), "saved",
                       audioProcessor.saveAsDefault());
}

bool TemplateEditorComponent::reportNoDataFolder (const juce::String& title)
{
    // An empty File stands for having no data folder. Every preset and default action starts by
    // checking for it.
    if (audioProcessor.dataFolder != juce::File())
        return false;

    if (showWarning)
        showWarning (title, "Presets and the default state are off: " + juce::String (PlatformPaths::noDataFolderReason) + ".");

    return true;
}

void TemplateEditorComponent::reportFailure (const juce::String& title, const juce::File& file, const juce::String& failedTo,
                                             const juce::Result& result)
{
    if (result.wasOk())
        return;

    // For example, a file "Warm.preset" refused with "Access denied" gives "\"Warm.preset\" could
    // not be saved: Access denied."
    const auto subject = file == juce::File() ? juce::String ("The preset") : "\"" + file.getFileName() + "\"";
    const auto message = subject + " could not be " + failedTo + ": " + result.getErrorMessage() + ".";

    if (showWarning)
        showWarning (title, message);
}

void TemplateEditorComponent::onResetClicked()
{
    audioProcessor.loadFromDefault();
    // After the default state loads, the strip shows the name "DEFAULT PRESET" with no file behind
    // it.
    presetCombo.currentPreset = PresetManager::Preset (juce::File(), juce::Identifier ("DEFAULT PRESET"));
    presetCombo.repaint();
}

void TemplateEditorComponent::onPadValuesChanged (int x, int, bool active)
{
    // Label 1 (max) must exist before it is indexed.
    if (axisLabels.size() < 2)
        return;

    // For example, x 42 while the pad is active and hovered shows "amt" over "42%". Otherwise the
    // label shows "max" again.
    axisLabels[1]->setText (active && joystick.hovered ? "amt\n" + juce::String (x) + "%" : axisNames[1],
                            juce::dontSendNotification);
}
