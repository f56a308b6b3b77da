#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The oversampling factor chooser: a small box that shows only the current choice inside a thin
    rounded outline, and opens a dark one-column list of "<choice> oversampling" entries with the
    current one in yellow.

    Bound to its parameter by a combo-box attachment, so a choice is one complete host gesture and
    a host change (automation, preset load, state restore, from any thread) moves the selection
    on the message thread. Hovering shows a help text in one of the editor's hint labels, reached
    through the owner's holder each time; opening the list clears it.
*/
class OversampleDropdown : public juce::ComboBox
{
public:
    class DropdownLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        DropdownLookAndFeel();
        ~DropdownLookAndFeel() override = default;

        void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont (juce::ComboBox& box) override;
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

        juce::Font font;
        juce::StringArray itemTexts { "1x", "2x", "4x" };
    };

    /** Binds the box to the parameter when the parameter exists. The items come later, from
        addChoices(). */
    OversampleDropdown (juce::AudioProcessorValueTreeState& apvts, juce::String parameterID,
                        std::unique_ptr<juce::Label>& hintLabel, juce::String hintText);
    ~OversampleDropdown() override;

    /** Adds the parameter's choices as items 1..n, shows them in the box, selects the item of the
        parameter's current value (asynchronously), tags the box with its parameter ID and sets
        the font of box and list. */
    void addChoices (const juce::StringArray& choices, const juce::Font& font);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    juce::AudioProcessorValueTreeState* apvts = nullptr;
    juce::String parameterID;
    std::unique_ptr<juce::Label>& hintLabel;
    juce::String hintText;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    DropdownLookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversampleDropdown)
};
