/*
 * Builds the preset browser and the preset name strip on top of a PresetManager. The category
 * list's model holds a pointer to the preset list box, so selecting a category row re-targets the
 * preset model and reselects the current preset's row. Each preset row is a reusable component
 * that loads its preset when pressed. PresetWindow and PresetCombo both listen to the manager and
 * pass current-preset reports through a PresetChangeForwarder, so the showing logic runs on the
 * message thread. Library changes only refresh the list contents.
 */
#include "PresetComponent.h"

#include "ZuboAudioColours.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
/** An identifier for a category name; the empty name (no category, the empty last row) gives
    the null identifier, which names no category. */
juce::Identifier categoryId (const juce::String& name)
{
    // The explicit branch avoids building an Identifier from an empty string.
    return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
}

/** Index of the first preset with the file's path (ignoring case), or -1. */
int indexOfFile (const juce::Array<PresetManager::Preset>& presets, const juce::File& file)
{
    const auto path = file.getFullPathName();

    // Linear scan: with duplicate paths the lowest index wins, and an empty list gives -1.
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).file.getFullPathName().equalsIgnoreCase (path))
            return i;

    return -1;
}
} // namespace

//==============================================================================
PresetWindow::PresetModel::PresetModel (PresetManager& m)
    : category (m.getCurrentPreset().category), manager (m), presets (m.getPresetsInCategory (category))
{
    manager.addListener (this);
}

PresetWindow::PresetModel::~PresetModel()
{
    manager.removeListener (this);
}

void PresetWindow::PresetModel::setCategory (juce::Identifier newCategory)
{
    category = newCategory;
    // The list is a snapshot: it changes only when a category is set again, not when the library
    // changes.
    presets = manager.getPresetsInCategory (category);
}

int PresetWindow::PresetModel::getNumRows()
{
    return presets.size();
}

void PresetWindow::PresetModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* PresetWindow::PresetModel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    // Rows past the snapshot get no component, and any recycled one is deleted, because the
    // ListBox leaves deleting a replaced component to the model.
    if (row >= presets.size())
    {
        delete existing;
        return nullptr;
    }

    // A recycled row of the right type is reused and only refilled; anything else is deleted and
    // replaced.
    auto* comp = dynamic_cast<PresetListComp*> (existing);

    if (comp == nullptr)
    {
        delete existing;
        comp = new PresetListComp (manager, juce::MouseCursor::PointingHandCursor);
    }

    // Copies the preset and the colours into the row, so the row paints without reaching back into
    // the model.
    comp->preset = presets[row];
    comp->isSelected = isRowSelected;
    comp->textColour = textColour;
    comp->highlightColour = highlightColour;
    comp->repaint();
    return comp;
}

//==============================================================================
PresetWindow::PresetModel::PresetListComp::PresetListComp (PresetManager& m, juce::MouseCursor rowCursor)
    : manager (m)
{
    setMouseCursor (rowCursor);
}

PresetWindow::PresetModel::PresetListComp::~PresetListComp() = default;

void PresetWindow::PresetModel::PresetListComp::mouseDown (const juce::MouseEvent&)
{
    // Loading redraws the lists, which may reuse or delete this row; keep what it loads.
    const auto chosen = preset;
    manager.loadPreset (chosen);
}

void PresetWindow::PresetModel::PresetListComp::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (isSelected ? highlightColour : textColour);
    // The text box starts 10 px in and is 200 px wide whatever the row width; longer names are
    // fitted to one line.
    g.drawFittedText (preset.name.toString().toLowerCase(), juce::Rectangle<int> (10, 0, 200, getHeight()),
                      juce::Justification::centredLeft, 1);
}

void PresetWindow::PresetModel::PresetListComp::resized()
{
    // The height is fixed at 10 pt regardless of the row's size.
    font = font.withPointHeight (10.0f);
}

//==============================================================================
PresetWindow::CategoryModel::CategoryModel (juce::ListBox* list, PresetManager& m)
    : presetList (list), manager (m), currentPreset (m.getCurrentPreset())
{
    manager.addListener (this);
    // Fills the cached category names before the list box first asks to paint.
    presetListChanged();
}

PresetWindow::CategoryModel::~CategoryModel()
{
    manager.removeListener (this);
}

juce::StringArray PresetWindow::CategoryModel::getCategories() const
{
    // The index holds each name once, in category order.
    return manager.getCategoryNames();
}

int PresetWindow::CategoryModel::getNumRows()
{
    // One row more than the manager's categories: the empty last row, which paints no text and
    // selects no category.
    return manager.getNumCategories() + 1;
}

void PresetWindow::CategoryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.setFont (font);
    g.setColour (selected ? highlightColour : textColour);

    // Reads the cached names, so the extra row, or any row beyond the cache, draws nothing.
    if (juce::isPositiveAndBelow (row, categories.size()))
        g.drawFittedText ("- " + categories[row].toLowerCase(), juce::Rectangle<int> (5, 0, juce::jmax (width - 5, 0), height),
                          juce::Justification::centredLeft, 1, 1.0f);
}

void PresetWindow::CategoryModel::selectedRowsChanged (int lastRowSelected)
{
    // The empty row, or -1 when nothing is selected, gives the empty name and so the null
    // identifier.
    const auto name = juce::isPositiveAndBelow (lastRowSelected, categories.size()) ? categories[lastRowSelected] : juce::String();

    // The preset list's model is re-targeted only when it really is a PresetModel.
    if (auto* model = dynamic_cast<PresetModel*> (presetList->getModel()))
        model->setCategory (categoryId (name));

    presetList->updateContent();

    const auto& current = currentPreset;

    // The current preset's row is reselected only where it can appear: in the All category or in
    // its own one. For a current preset in Bass, choosing Bass or All selects its row, and
    // choosing Lead clears the selection.
    if (name == PresetManager::AllCat.toString() || categoryId (name) == current.category)
    {
        // The row is searched by file path in a fresh list for that category; if the file is not
        // among them, no row is selected.
        const auto row = indexOfFile (manager.getPresetsInCategory (categoryId (name)), current.file);

        if (row >= 0)
            presetList->selectRow (row);
        else
            presetList->deselectAllRows();
    }
    else
    {
        presetList->deselectAllRows();
    }
}

juce::MouseCursor PresetWindow::CategoryModel::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

void PresetWindow::CategoryModel::presetListChanged()
{
    // Only the names are cached; the row count is asked of the manager each time.
    categories = getCategories();
}

//==============================================================================
void PresetWindow::ScrollbarLnf::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                                bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                bool isMouseOver, bool)
{
    const auto thumb = (isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                            : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height))
                           .toFloat()
                           .reduced (3.0f);

    auto colour = scrollBar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
    {
        // Moves each colour channel 20% of the way towards 255: channel 100 becomes 255 - 0.8 *
        // 155 = 131. Alpha is kept.
        const auto brighten = [] (juce::uint8 channel) { return (juce::uint8) (int) (255.0f - 0.8f * (255.0f - (float) channel)); };
        colour = juce::Colour (brighten (colour.getRed()), brighten (colour.getGreen()), brighten (colour.getBlue()), colour.getAlpha());
    }

    g.setColour (colour);
    // A corner radius of half the width fully rounds the short ends of a vertical thumb.
    g.fillRoundedRectangle (thumb, thumb.getWidth() * 0.5f);
}

//==============================================================================
PresetWindow::PresetWindow (PresetManager& m)
    : manager (m),
      presetModel (m),
      presetList ("Plugin Box", &presetModel),
      categoryModel (&presetList, m),
      categoryList ("Category Box", &categoryModel),
      backgroundColour (ZuboAudioColours::presetBackground),
      outlineColour (ZuboAudioColours::presetOutline),
      presetChanges ([this] (const PresetManager::Preset& preset) { showPreset (preset); })
{
    for (auto* list : { &categoryList, &presetList })
    {
        addAndMakeVisible (*list);
        // Transparent list backgrounds let the panel's own rounded fill show through.
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentWhite);
    }

    for (auto* list : { &categoryList, &presetList })
    {
        auto& bar = list->getVerticalScrollBar();
        bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour::fromString ("ffc4c4c4"));
        bar.setLookAndFeel (&scrollbarLnf);
    }

    // Registering and then reading the current state once fills both lists and marks the current
    // preset before any report arrives; on the message thread the forwarder applies it at once.
    manager.addListener (this);
    presetListChanged();
    presetChanged (manager.getCurrentPreset());
}

PresetWindow::~PresetWindow()
{
    // Unregistered first so that no report arrives while members are torn down; a report already
    // posted is dropped by the forwarder.
    manager.removeListener (this);
    // The look-and-feel is a member declared after both lists, so it is destroyed before them; the
    // bars must let go of it here.
    categoryList.getVerticalScrollBar().setLookAndFeel (nullptr);
    presetList.getVerticalScrollBar().setLookAndFeel (nullptr);
}

void PresetWindow::resized()
{
    // Fractions of the panel: categories take the left 38.7%, and presets start at that edge and
    // take 61.0%; both leave a 3.9% strip at the top. On an 801 x 358 panel the categories span x
    // 0..310 and y 14..358.
    categoryList.setBoundsRelative (0.0f, 0.039106146f, 0.38701624f, 0.96089387f);
    categoryList.setRowHeight (18);
    // Category rows paint with the model's font, so the size is handed over here; preset rows set
    // theirs in their own resized.
    categoryModel.font = font.withPointHeight (10.0f);
    presetList.setBoundsRelative (0.38701624f, 0.039106146f, 0.61048687f, 0.96089387f);
    presetList.setRowHeight (18);
}

void PresetWindow::paint (juce::Graphics& g)
{
    // Restores the graphics state afterwards, since colours are changed here.
    const juce::Graphics::ScopedSaveState saved (g);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, 5.0f);

    g.setColour (outlineColour);
    // Inset by a quarter pixel so that the half-pixel outline stays inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.25f), 5.0f, 0.5f);

    // The divider sits on the category list's right edge, so it follows the relative layout.
    const auto x = (float) categoryList.getRight();
    g.drawLine (x, 0.5f, x, bounds.getHeight() - 0.5f, 0.5f);
}

void PresetWindow::presetListChanged()
{
    // updateContent asks for the row counts again and refreshes the row components; the category
    // names are recached by the category model's own listener callback.
    categoryList.updateContent();
    categoryList.repaint();
    presetList.updateContent();
    presetList.repaint();
}

void PresetWindow::presetChanged (const PresetManager::Preset& preset)
{
    // May run on a host thread; nothing here touches the component directly.
    presetChanges.forward (preset);
}

void PresetWindow::showPreset (const PresetManager::Preset& preset)
{
    // Stored first: selecting a category row below calls selectedRowsChanged, which reads it to
    // find the row to select.
    categoryModel.currentPreset = preset;

    const auto names = categoryModel.getCategories();
    auto list = manager.getPresetsInCategory (preset.category);

    const auto selected = categoryList.getSelectedRow();
    // Name of the category row now selected; empty when nothing, or the empty last row, is
    // selected.
    auto shown = juce::isPositiveAndBelow (selected, names.size()) ? names[selected] : juce::String();

    // A browser showing All stays on All, and the preset is looked up in the All list.
    if (shown == PresetManager::AllCat.toString())
    {
        list = manager.getPresetsInCategory (PresetManager::AllCat);
    }
    else
    {
        // Otherwise the category whose name matches the preset's, ignoring case, is selected, and
        // the preset list follows it through the selection callback.
        for (int i = 0; i < names.size(); ++i)
        {
            if (! names[i].equalsIgnoreCase (preset.category.toString()))
                continue;

            const bool gone = manager.getNumCategories() < i;

            if (gone)
            {
                categoryList.selectRow (0);
            }
            else
            {
                categoryList.selectRow (i);
                shown = names[i];
            }
        }
    }

    categoryList.updateContent();
    // Set explicitly as well, since no selection callback runs when no category row changed.
    presetModel.setCategory (categoryId (shown));
    presetList.updateContent();

    // Row in the list picked above: a preset third in its category gives row 2, which is selected
    // in the preset list.
    const auto row = indexOfFile (list, preset.file);

    if (row >= 0)
    {
        presetList.selectRow (row);
        return;
    }

    // Not found: the view falls back to the first category with no preset selected.
    categoryList.selectRow (0);
    presetList.deselectAllRows();
    categoryList.selectRow (0);
    categoryList.repaint();
}

void PresetWindow::setTextColour (juce::Colour colour)
{
    textColour = colour;
    handColoursOn();
}

void PresetWindow::setHighlightColour (juce::Colour colour)
{
    highlightColour = colour;
    handColoursOn();
}

void PresetWindow::handColoursOn()
{
    // Both models get the same pair. Preset rows copy the colours when refreshed, hence
    // updateContent, while category rows read them at paint time, which repaint covers.
    categoryModel.textColour = presetModel.textColour = textColour;
    categoryModel.highlightColour = presetModel.highlightColour = highlightColour;
    presetList.updateContent();
    repaint();
}

//==============================================================================
PresetCombo::PresetCombo (PresetManager& manager, juce::Component& browserToToggle)
    : currentPreset (juce::File(), juce::Identifier ("NONE")),
      browser (&browserToToggle),
      presetManager (&manager),
      presetChanges ([this] (const PresetManager::Preset& preset)
                     {
                         // Runs on the message thread, the same thread that paints the name.
                         currentPreset.file = preset.file;
                         currentPreset.name = preset.name;
                         currentPreset.category = preset.category;
                         repaint();
                     })
{
    presetManager->addListener (this);
    // The typeface is built from font data embedded in the binary; paint derives the 11 pt size
    // from it.
    font = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                                (size_t) BinaryData::GalanoGrotesqueRegular_otfSize));
}

PresetCombo::~PresetCombo()
{
    presetManager->removeListener (this);
}

void PresetCombo::presetChanged (const PresetManager::Preset& preset)
{
    presetChanges.forward (preset);
}

void PresetCombo::resized()
{
    // Step areas scale from a 273-unit-wide design: at 273 x 50 both are 5 x 18 at y 15, with
    // previous at x 14 and next at x 32.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto y = juce::roundToInt (h * 0.3f);
    const auto width = juce::roundToInt (w * (5.0f / 273.0f));
    const auto height = juce::roundToInt (h * 0.36f);

    previousArea = { juce::roundToInt (w * (14.0f / 273.0f)), y, width, height };
    nextArea = { juce::roundToInt (w * (32.0f / 273.0f)), y, width, height };
}

void PresetCombo::paint (juce::Graphics& g)
{
    g.setFont (font.withPointHeight (11.0f));
    g.setColour (juce::Colour (0xFFC8C8C8));
    // Drawn on one line with no horizontal squashing; a name that is too long is cut.
    g.drawFittedText (currentPreset.name.toString().toLowerCase(), getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void PresetCombo::mouseDown (const juce::MouseEvent& e)
{
    const auto zone = [] (juce::Rectangle<int> area)
    {
        // Grows the area by half its width on every side: a 5 x 18 area becomes a 10 x 23 hit
        // zone.
        return area.toFloat().expanded ((float) area.getWidth() * 0.5f);
    };

    // The previous area is tested first, so it wins where the zones overlap; a press outside both
    // toggles the browser.
    if (zone (previousArea).contains (e.position))
        presetManager->incrementPreset (false);
    else if (zone (nextArea).contains (e.position))
        presetManager->incrementPreset (true);
    else
        browser->setVisible (! browser->isVisible());
}
