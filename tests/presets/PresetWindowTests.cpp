// The preset browser and the preset strip against a real preset folder in the test data folder.
#include "PresetComponent.h"
#include "PresetTestHelpers.h"

#include <thread>

using namespace PresetTest;

namespace
{
/** A library, its manager and a browser at the editor's size, with visible text colours. */
struct BrowserRig
{
    // The preset files are written before the Rig and the window are built, so the library is
    // already on disk when they first look at it.
    explicit BrowserRig (const juce::StringArray& presetPaths)
        : folder (freshPresetFolder())
    {
        for (const auto& path : presetPaths)
            writePreset (folder, path);

        rig = std::make_unique<Rig> (folder);
        // The window takes the manager by reference, so it can only be made once the Rig exists.
        window = std::make_unique<PresetWindow> (*rig->manager);
        window->setTextColour (juce::Colours::white);
        window->setHighlightColour (juce::Colours::yellow);
        window->setSize (311, 259);
    }

    // The window goes first because it refers to the manager that the Rig owns.
    ~BrowserRig()
    {
        window.reset();
        rig.reset();
    }

    PresetManager& manager() { return *rig->manager; }

    // The category comes from where the file lies, so "Bass/Round.zubo" loads as a preset of the
    // Bass category.
    void load (const juce::String& path) { manager().loadPreset ({ folder.getChildFile (path), manager().getCatFromLocation (folder.getChildFile (path)) }); }

    // Gives -1 for a name that the category model does not hold.
    int categoryRow (const juce::String& name) const { return window->categoryModel.categories.indexOf (name); }

    // The expected strings in these tests read like "Bass/Deep,Bass/Round".
    juce::String listedPresets() const { return describe (window->presetModel.presets).joinIntoString (","); }

    juce::File folder;
    std::unique_ptr<Rig> rig;
    std::unique_ptr<PresetWindow> window;
};

// Five presets in four categories. With the empty row that makes five category rows: Factory
// Presets, User, Bass, Drums, then the empty one.
const juce::StringArray library { "Bass/Deep.zubo", "Bass/Round.zubo", "Drums/Snap.zubo", "User/Mine.zubo",
                                  "Factory Presets/First.zubo" };
} // namespace

TEST (PresetWindow, CategoryRowsAreTheCategoriesInOrderThenOneEmptyRow)
{
    struct Case { juce::StringArray files; juce::String categories; int rows; };

    // Factory Presets comes first and User second, and both are there even with no files; the rest
    // follow in alphabetical order. The row count is the number of categories plus one, so an
    // empty folder gives "User" and 2 rows.
    const Case cases[] {
        { {}, "User", 2 },
        { { "Zeta/A.zubo", "Factory Presets/B.zubo", "Alpha/C.zubo" }, "Factory Presets,User,Alpha,Zeta", 5 },
        { { "Factory Presets/B.zubo", "Bass/C.zubo" }, "Factory Presets,User,Bass", 4 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh folder and a fresh window, so no files carry over from the case
        // before.
        BrowserRig browser (c.files);
        SCOPED_TRACE (c.categories);

        EXPECT_EQ (browser.window->categoryModel.categories.joinIntoString (","), c.categories);
        EXPECT_EQ (browser.window->categoryList.getModel()->getNumRows(), c.rows);
    }

    // Only "User": its row is drawn, the empty row is not, and there are no presets to list.
    BrowserRig empty ({});
    EXPECT_TRUE (empty.window->presetModel.presets.isEmpty());

    // Whether painting the row into a transparent 120 by 18 image leaves any visible pixel.
    const auto inkInRow = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, 120, 18, true);
        juce::Graphics g (image);
        empty.window->categoryModel.paintListBoxItem (row, g, 120, 18, false);
        return ! inkBounds (image).isEmpty();
    };

    EXPECT_TRUE (inkInRow (0));
    EXPECT_FALSE (inkInRow (1));
}

TEST (PresetWindow, ChoosingACategoryListsItsPresetsAndMarksTheCurrentOne)
{
    BrowserRig browser (library);
    browser.load ("Bass/Round.zubo");

    struct Case { juce::String category; juce::String listed; int selectedRow; };

    // Round sorts after Deep, so the loaded Bass/Round is row 1. In a category without the current
    // preset no row is marked.
    const Case cases[] {
        { "Drums", "Drums/Snap", -1 },
        { "Bass", "Bass/Deep,Bass/Round", 1 },
        { "User", "User/Mine", -1 },
        { {}, {}, -1 }, // the empty last row
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        // The empty row sits one past the last category, at index categories.size().
        const auto row = c.category.isEmpty() ? browser.window->categoryModel.categories.size() : browser.categoryRow (c.category);
        browser.window->categoryList.selectRow (row);

        EXPECT_EQ (browser.listedPresets(), c.listed);
        EXPECT_EQ (browser.window->presetList.getSelectedRow(), c.selectedRow);
    }
}

TEST (PresetWindow, FollowsTheCurrentPreset)
{
    BrowserRig browser (library);
    auto& window = *browser.window;

    // No preset yet: the first category is chosen and nothing in it is marked.
    EXPECT_EQ (window.categoryList.getSelectedRow(), 0);
    EXPECT_EQ (browser.listedPresets(), "Factory Presets/First");
    EXPECT_EQ (window.presetList.getSelectedRow(), -1);

    struct Case { juce::String path; juce::String category; int row; };

    // Each load moves the category list to that preset's category and marks its place there. Round
    // is row 1 of Bass, and the only preset of Drums or User is row 0.
    const Case cases[] {
        { "Drums/Snap.zubo", "Drums", 0 },
        { "Bass/Round.zubo", "Bass", 1 },
        { "User/Mine.zubo", "User", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        browser.load (c.path);

        EXPECT_EQ (window.categoryList.getSelectedRow(), browser.categoryRow (c.category));
        EXPECT_EQ (window.presetList.getSelectedRow(), c.row);
    }
}

TEST (PresetWindow, PressingARowLoadsThatPresetAndMarksIt)
{
    BrowserRig browser (library);
    auto& window = *browser.window;
    browser.load ("User/Mine.zubo");
    // The count is taken after the first load, so that only the press is measured.
    const auto restoresBefore = browser.rig->processor.stateRestores;

    window.categoryList.selectRow (browser.categoryRow ("Bass"));
    // Row 1 of Bass is Round. The cast fails, and the test stops, if no preset row component
    // exists for that row.
    auto* row = dynamic_cast<PresetWindow::PresetModel::PresetListComp*> (window.presetList.getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);

    // The point lies inside the 18-pixel-high row. A press here must restore the state exactly
    // once.
    row->mouseDown (mouseEventAt (*row, { 20.0f, 9.0f }));

    EXPECT_EQ (browser.rig->processor.stateRestores, restoresBefore + 1);
    EXPECT_EQ (describe (browser.manager().getCurrentPreset()), "Bass/Round");
    EXPECT_EQ (window.categoryList.getSelectedRow(), browser.categoryRow ("Bass"));
    EXPECT_EQ (window.presetList.getSelectedRow(), 1);
}

TEST (PresetWindow, ListsFollowTheLibraryAfterARescan)
{
    BrowserRig browser (library);
    auto& window = *browser.window;
    browser.load ("Drums/Snap.zubo");

    writePreset (browser.folder, "Keys/Soft.zubo");
    writePreset (browser.folder, "Drums/Kick.zubo");
    browser.manager().rescanAndUpdate();

    // The category list changes only once the update is delivered on the message loop, hence the
    // pumping. Six rows: Factory Presets, User, Bass, Drums, Keys and the empty row.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return window.categoryModel.categories.contains ("Keys"); }));
    EXPECT_EQ (window.categoryList.getModel()->getNumRows(), 6);

    // The shown category is re-read only when a category is chosen again.
    EXPECT_EQ (browser.listedPresets(), "Drums/Snap");
    window.categoryList.selectRow (browser.categoryRow ("Bass"));
    // Choosing another category and then Drums again makes the list read Drums afresh. Kick sorts
    // before Snap, so the current Snap is now row 1.
    window.categoryList.selectRow (browser.categoryRow ("Drums"));
    EXPECT_EQ (browser.listedPresets(), "Drums/Kick,Drums/Snap");
    EXPECT_EQ (window.presetList.getSelectedRow(), 1);
}

// A preset row draws its name within 200 pixels from its left margin, however wide it is.
TEST (PresetWindow, LongNamesAreCutWithinTheNameColumn)
{
    const auto folder = freshPresetFolder();
    const auto file = writePreset (folder, "User/An Extraordinarily Long Preset Name That Never Seems To End.zubo");
    Rig rig (folder);

    // The same bounds are expected at both widths, so the cut depends on the name column and not
    // on how wide the row is.
    for (const int width : { 230, 600 })
    {
        SCOPED_TRACE (width);
        PresetWindow::PresetModel::PresetListComp row (*rig.manager, juce::MouseCursor::PointingHandCursor);
        row.preset = PresetManager::Preset (file, PresetManager::UserCat);
        row.textColour = juce::Colours::white;
        row.setSize (width, 18);

        const auto ink = inkBounds (paintedImage (row));

        EXPECT_GE (ink.getX(), 10);
        EXPECT_GT (ink.getRight(), 150);
        EXPECT_LE (ink.getRight(), 210);
    }
}

TEST (PresetWindow, ScrollbarThumbBrightensUnderThePointer)
{
    PresetWindow::ScrollbarLnf lnf;
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffc4c4c4));

    for (const bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 20, 100, true);
        juce::Graphics g (image);
        // The arguments are a vertical bar 20 by 100 whose thumb starts at 10 and is 60 long, so
        // it covers y 10 to 70.
        lnf.drawScrollbar (g, bar, 0, 0, 20, 100, true, 10, 60, over, false);

        // A plain thumb keeps its colour exactly. Under the pointer each channel rises from 196 to
        // 207.
        EXPECT_EQ (image.getPixelAt (10, 40), juce::Colour (over ? 0xffcfcfcfu : 0xffc4c4c4u)) << over;
        EXPECT_EQ (image.getPixelAt (1, 40).getAlpha(), 0); // no track, thumb inset
        // The point lies above the thumb, where a track would be drawn if there were one.
        EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);
    }
}

//==============================================================================
namespace
{
// Three User presets, so B has a neighbour on each side. The window starts hidden, and every
// toggle flips it from there.
struct StripRig : BrowserRig
{
    StripRig() : BrowserRig ({ "User/A.zubo", "User/B.zubo", "User/C.zubo" })
    {
        window->setVisible (false);
        strip = std::make_unique<PresetCombo> (manager(), *window);
    }

    // The strip refers to the window and to the manager, so it must go before the base class
    // destroys them.
    ~StripRig() { strip.reset(); }

    std::unique_ptr<PresetCombo> strip;
};
} // namespace

TEST (PresetCombo, PressesStepOrToggleTheBrowser)
{
    StripRig rig;
    auto& strip = *rig.strip;

    struct Case { bool laidOut; juce::Point<float> at; const char* expected; };

    // At 310 by 17 the previous area is (16, 5, 6, 6). These cases put its press zone from 13 up
    // to but not including 25 across and from 2 up to but not including 14 down, which is that
    // area with 3 pixels more on each side. The next zone is 33 to 45, around (36, 5, 6, 6).
    const Case cases[] {
        { true, { 13.0f, 2.0f }, "User/A" },
        { true, { 24.9f, 13.9f }, "User/A" },
        { true, { 25.0f, 8.0f }, "toggle" },
        { true, { 20.0f, 14.0f }, "toggle" },
        { true, { 12.9f, 8.0f }, "toggle" },
        { true, { 33.0f, 2.0f }, "User/C" },
        { true, { 44.9f, 13.9f }, "User/C" },
        { true, { 45.0f, 8.0f }, "toggle" },
        { true, { 200.0f, 8.0f }, "toggle" },
        { false, { 13.0f, 2.0f }, "toggle" },   // before the first layout there are no step zones
        { false, { 36.0f, 8.0f }, "toggle" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.laidOut ? "laid out " : "") + c.at.toString());

        // Every case starts again from B, so "previous" leads to A and "next" to C.
        rig.load ("User/B.zubo");
        // The zones are cleared so that a case that is not laid out really has none.
        strip.previousArea = strip.nextArea = {};

        if (c.laidOut)
        {
            // Going through 0 by 0 first makes the 310 by 17 size a real change, so the strip is
            // laid out again and builds its zones anew.
            strip.setSize (0, 0);
            strip.setSize (310, 17);
        }

        // Visibility flips with each toggle, so the check compares it with its state before the
        // press.
        const bool wasVisible = rig.window->isVisible();
        strip.mouseDown (mouseEventAt (strip, c.at));

        if (juce::String (c.expected) == "toggle")
        {
            EXPECT_NE (rig.window->isVisible(), wasVisible);
            EXPECT_EQ (describe (strip.currentPreset), "User/B");
        }
        else
        {
            EXPECT_EQ (rig.window->isVisible(), wasVisible);
            EXPECT_EQ (describe (strip.currentPreset), c.expected);
        }
    }
}

TEST (PresetCombo, StepAreasScaleWithTheStrip)
{
    StripRig rig;
    rig.strip->setSize (310, 17);
    EXPECT_EQ (rig.strip->previousArea, juce::Rectangle<int> (16, 5, 6, 6));
    EXPECT_EQ (rig.strip->nextArea, juce::Rectangle<int> (36, 5, 6, 6));

    rig.strip->setSize (620, 34);
    // Doubling the strip does not exactly double the areas: the width becomes 11 and the next area
    // starts at 73. That is why the exact rectangles are pinned.
    EXPECT_EQ (rig.strip->previousArea, juce::Rectangle<int> (32, 10, 11, 12));
    EXPECT_EQ (rig.strip->nextArea, juce::Rectangle<int> (73, 10, 11, 12));
}

TEST (PresetCombo, ShowsTheManagersPresetFromTheStart)
{
    StripRig rig;
    EXPECT_EQ (rig.strip->currentPreset.name.toString(), "Default Preset");

    rig.load ("User/C.zubo");
    // A strip built after the load starts on the current preset, and the strip built earlier has
    // followed the load as well.
    PresetCombo another (rig.manager(), *rig.window);
    EXPECT_EQ (describe (another.currentPreset), "User/C");
    EXPECT_EQ (describe (rig.strip->currentPreset), "User/C");
}

//==============================================================================
// A host restores a project on its own thread: strip and browser take the preset that the
// state names over on the message thread, and not before.
TEST (PresetWidgets, HostThreadRestoreReachesStripAndBrowserOnTheMessageThread)
{
    StripRig rig;
    rig.load ("User/A.zubo");
    const auto blob = makeBlob (0.25f, rig.folder.getChildFile ("User/C.zubo"), "User");

    std::thread host ([&] { rig.rig->processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();

    // Right after the host thread ends nothing has changed yet: A is still shown, at row 0 of
    // User.
    EXPECT_EQ (describe (rig.strip->currentPreset), "User/A");
    EXPECT_EQ (rig.window->presetList.getSelectedRow(), 0);

    // C arrives only once the message loop runs. It is row 2 in the browser.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return describe (rig.strip->currentPreset) == "User/C"; }));
    EXPECT_EQ (rig.window->presetList.getSelectedRow(), 2);
}

// A report posted from a host thread arrives after the components are gone, or after a newer
// report was taken over on the message thread: it changes nothing.
TEST (PresetWidgets, LateReportsFromHostThreadsChangeNothing)
{
    {
        StripRig rig;
        const auto blob = makeBlob (0.25f, rig.folder.getChildFile ("User/C.zubo"), "User");

        std::thread host ([&] { rig.rig->processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
        host.join();

        // The load of B happens on the message thread after C's report was posted but before it is
        // delivered. Once pumped, the newer B must stay.
        rig.load ("User/B.zubo");
        TestSupport::pumpMessages (50);

        EXPECT_EQ (describe (rig.strip->currentPreset), "User/B");
        EXPECT_EQ (rig.window->presetList.getSelectedRow(), 1);

        // Another one still on its way when strip and browser close.
        std::thread again ([&] { rig.rig->processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
        again.join();
    }

    // This report is delivered after the strip and the browser are gone, and it must find nothing
    // to change.
    TestSupport::pumpMessages (50);
}
