#pragma once

#include "PresetChangeForwarder.h"
#include "PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The preset browser: a rounded panel with the categories on the left ("Category Box") and
    the presets of the chosen category on the right ("Plugin Box").

    Choosing a category lists its presets; pressing a preset row loads it. The browser follows
    the preset manager: it marks the current preset's category and row whenever the current
    preset changes, and refreshes its lists when the library changes. The category list ends
    with one empty row. Rows show names in lower case; preset names are cut to 200 pixels.

    Everything runs on the message thread; a current-preset change reported on another thread
    (a host restoring a project) is carried over to the message thread first.
*/
class PresetWindow : public juce::Component,
                     public PresetManager::PresetManagerListener
{
public:
    explicit PresetWindow (PresetManager& manager);
    ~PresetWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void presetListChanged() override;
    void presetChanged (const PresetManager::Preset& preset) override;

    /** Colour of the row texts; hands both colours on to the lists. */
    void setTextColour (juce::Colour colour);
    /** Colour of the selected rows' texts; hands both colours on to the lists. */
    void setHighlightColour (juce::Colour colour);

    //==============================================================================
    /** The preset list's model: the presets of one category, each row a `PresetListComp`. */
    class PresetModel : public juce::ListBoxModel,
                        public PresetManager::PresetManagerListener
    {
    public:
        /** Shows the category of the manager's current preset. */
        explicit PresetModel (PresetManager& manager);
        ~PresetModel() override;

        /** Shows the presets of a category (none for an unknown one). */
        void setCategory (juce::Identifier newCategory);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

        void presetListChanged() override {}
        void presetChanged (const PresetManager::Preset&) override {}

        /** One preset row: its name, and a press loads it. */
        class PresetListComp : public juce::Component
        {
        public:
            PresetListComp (PresetManager& manager, juce::MouseCursor rowCursor);
            ~PresetListComp() override;

            void mouseDown (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            void resized() override;

            bool isSelected = false;
            juce::Font font;
            PresetManager::Preset preset;
            PresetManager& manager;
            juce::Colour textColour { juce::Colours::transparentBlack };
            juce::Colour highlightColour { juce::Colours::transparentBlack };

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComp)
        };

        juce::Identifier category;
        PresetManager& manager;
        juce::Array<PresetManager::Preset> presets;
        juce::Colour textColour { juce::Colours::transparentBlack };
        juce::Colour highlightColour { juce::Colours::transparentBlack };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetModel)
    };

    //==============================================================================
    /** The category list's model: every category of the library, then one empty row. Choosing
        a row lists that category's presets. */
    class CategoryModel : public juce::ListBoxModel,
                          public PresetManager::PresetManagerListener
    {
    public:
        CategoryModel (juce::ListBox* presetList, PresetManager& manager);
        ~CategoryModel() override;

        /** The library's category names in category order. */
        juce::StringArray getCategories() const;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        juce::MouseCursor getMouseCursorForRow (int row) override;

        void presetListChanged() override;
        void presetChanged (const PresetManager::Preset&) override {}

        juce::Font font;
        juce::ListBox* presetList;
        PresetManager& manager;
        juce::StringArray categories;
        juce::Colour textColour { juce::Colours::transparentBlack };
        juce::Colour highlightColour { juce::Colours::transparentBlack };

        /** The current preset as the browser last took it over on the message thread (the
            manager's own may be changing on a host thread meanwhile). */
        PresetManager::Preset currentPreset;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryModel)
    };

    //==============================================================================
    /** Scroll bars drawn as a rounded thumb only, a little brighter under the pointer. */
    class ScrollbarLnf : public juce::LookAndFeel_V4
    {
    public:
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                            bool isMouseOver, bool isMouseDown) override;
    };

    //==============================================================================
    PresetManager& manager;
    juce::Font font;
    PresetModel presetModel;
    juce::ListBox presetList;
    CategoryModel categoryModel;
    juce::ListBox categoryList;
    ScrollbarLnf scrollbarLnf;
    juce::Colour backgroundColour;
    juce::Colour outlineColour;
    juce::Colour textColour { juce::Colours::transparentBlack };
    juce::Colour highlightColour { juce::Colours::transparentBlack };

private:
    void showPreset (const PresetManager::Preset& preset);
    void handColoursOn();

    PresetChangeForwarder presetChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetWindow)
};

//==============================================================================
/**
    The strip that names the current preset, in lower case and centred.

    A press in one of the two small step areas near its left end loads the previous or the
    next preset; a press anywhere else opens the preset browser when it is hidden and closes it
    when it is shown. Each step area reacts within half its width around it, on every side.
    The strip paints only the name.
*/
class PresetCombo : public juce::Component,
                    public PresetManager::PresetManagerListener
{
public:
    PresetCombo (PresetManager& manager, juce::Component& browser);
    ~PresetCombo() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Takes the preset over (on the message thread) and repaints. */
    void presetChanged (const PresetManager::Preset& preset) override;
    void presetListChanged() override {}

    /** The preset whose name is shown; owners may assign it (message thread) and repaint. */
    PresetManager::Preset currentPreset;

    juce::Component* browser;
    PresetManager* presetManager;
    juce::Font font;
    juce::Rectangle<int> previousArea, nextArea;

private:
    PresetChangeForwarder presetChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCombo)
};
