// The oversampling drop-down against a real processor: what the closed box shows, how it follows
// the parameter, what the list items look like, and its hint.
#include "OversampleDropdown.h"
#include "PaintedImages.h"
#include "PluginProcessor.h"
#include "SyntheticMouse.h"
#include "TestSupport.h"
#include "ZuboAudioColours.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
// Builds OversampleDropdown boxes on a fresh processor's oversampleId parameter and compares them
// with reference images drawn by hand in the same embedded 12-pixel font that boxFont makes.
// expectedBox paints a box of the same size with nothing selected and draws the expected choice
// text over it. A pixel match therefore shows that the box draws only its outline and that text.
// The initial selection and changes made on other threads reach the box through the message loop,
// so tests pump messages before reading the selected ID. The fixture's hint label holder starts
// empty; one test fills it after the box exists, and the box still writes to it.
juce::Font boxFont()
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::GalanoGrotesqueRegular_otf,
                                                                (size_t) BinaryData::GalanoGrotesqueRegular_otfSize))
        .withHeight (12.0f);
}

using PaintedImages::samePixels;
using PaintedImages::paintToImage;

class OversampleDropdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        dropdown = makeDropdown();
    }

    std::unique_ptr<OversampleDropdown> makeDropdown()
    {
        auto box = std::make_unique<OversampleDropdown> (*processor->parameterManager.apvts, "oversampleId", hintLabel,
                                                         "oversampling");
        // The choices come from the processor's own parameter, so IDs 1, 2 and 3 stand for raw
        // values 0, 1 and 2.
        box->addChoices (processor->oversampleParam.choices, boxFont());
        // At 21 by 19; the reference text rectangle and the popup's minimum width both depend on
        // this size.
        box->setBounds (8, 56, 21, 19);
        return box;
    }

    // Raw choice index, not normalised.
    float raw() { return processor->parameterManager.apvts->getRawParameterValue ("oversampleId")->load(); }

    /** An empty box (outline only) with `text` drawn over it the way the box draws its choice. */
    juce::Image expectedBox (const juce::String& text)
    {
        OversampleDropdown empty (*processor->parameterManager.apvts, "none", hintLabel, {});
        empty.addChoices (processor->oversampleParam.choices, boxFont());
        // ID 0 clears the selection, so this box paints no choice text and leaves only what the
        // box draws around it.
        empty.setSelectedId (0, juce::dontSendNotification);
        empty.setBounds (dropdown->getBounds());

        auto image = paintToImage (empty);
        juce::Graphics g (image);
        g.setColour (ZuboAudioColours::dropdownSelected);
        g.setFont (boxFont());
        // The same colour, font and full-box rectangle, centred with ellipsis allowed.
        g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, 21.0f, 19.0f), juce::Justification::centred, true);
        return image;
    }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<juce::Label> hintLabel;
    std::unique_ptr<OversampleDropdown> dropdown;
};
} // namespace

TEST_F (OversampleDropdownTest, ChoosingTheThirdEntrySetsFourTimesAndTheBoxShowsIt)
{
    TestSupport::pumpMessages (50);   // the initial asynchronous selection
    // Raw value 0 selects ID 1, shown as 1x.
    EXPECT_EQ (dropdown->getSelectedId(), 1);
    EXPECT_TRUE (samePixels (paintToImage (*dropdown), expectedBox ("1x")));

    dropdown->setSelectedId (3);   // what a click on the third list entry does
    // The parameter write may take a turn of the message loop, so the test pumps until raw reads
    // 2, the index for ID 3.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return raw() == 2.0f; }));
    EXPECT_TRUE (samePixels (paintToImage (*dropdown), expectedBox ("4x")));
    EXPECT_EQ (dropdown->getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString(), "oversampleId");
}

TEST_F (OversampleDropdownTest, OpensOnTheStoredValueAndFollowsHostChangesFromAnyThread)
{
    auto& parameter = *processor->parameterManager.apvts->getParameter ("oversampleId");
    // Set before the box exists, so the new box must open on the stored value: normalised 1 is the
    // last choice, ID 3.
    parameter.setValueNotifyingHost (1.0f);
    auto reopened = makeDropdown();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return reopened->getSelectedId() == 3; }));

    parameter.setValueNotifyingHost (0.5f);
    // A change on the message thread is followed at once, with no pumping: 0.5 selects ID 2.
    EXPECT_EQ (reopened->getSelectedId(), 2);

    // A change from a host thread only shows once messages are pumped.
    std::thread host ([&parameter] { parameter.setValueNotifyingHost (0.0f); });
    host.join();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return reopened->getSelectedId() == 1; }));
    EXPECT_EQ (raw(), 0.0f);
}

TEST_F (OversampleDropdownTest, AValueThatIsNoNumberOpensOnTheFirstChoice)
{
    // Parameters only ever hold numbers; the box does not count on it.
    processor->parameterManager.apvts->getRawParameterValue ("oversampleId")->store (std::numeric_limits<float>::quiet_NaN());
    // A NaN raw value falls back to ID 1.
    EXPECT_EQ (makeDropdown()->getSelectedId(), 1);
}

TEST_F (OversampleDropdownTest, ListItemsNameTheFactorAndMarkTheCurrentOne)
{
    auto& lf = dropdown->lookAndFeel;
    const auto grey = ZuboAudioColours::dropdownOutline, yellow = ZuboAudioColours::yellow;
    const auto highlight = juce::Colours::white.withAlpha ((juce::uint8) 0x1A);

    // Builds the expected item: an optional white highlight, then the text drawn once in each
    // colour, in order, centred and without ellipsis.
    auto expected = [&] (const juce::String& text, std::initializer_list<juce::Colour> layers, bool filled)
    {
        juce::Image image (juce::Image::ARGB, 100, 16, true);
        juce::Graphics g (image);
        if (filled)
        {
            g.setColour (highlight);
            g.fillAll();
        }
        g.setFont (boxFont());
        for (auto colour : layers)
        {
            g.setColour (colour);
            g.drawText (text, 0, 0, 100, 16, juce::Justification::centred, false);
        }
        return image;
    };

    struct Case { bool highlighted, ticked; std::initializer_list<juce::Colour> layers; };
    // Plain items are grey and ticked ones yellow. Highlighted items use dark text, and a
    // highlighted, ticked item draws yellow over the dark text.
    const Case cases[] { { false, false, { grey } },
                         { false, true,  { yellow } },
                         { true,  false, { ZuboAudioColours::textDarkMode } },
                         { true,  true,  { ZuboAudioColours::textDarkMode, yellow } } };

    for (const auto& c : cases)
    {
        juce::Image item (juce::Image::ARGB, 100, 16, true);
        {
            juce::Graphics g (item);
            // The item text is only "2x", but the painted item reads "2x oversampling".
            lf.drawPopupMenuItem (g, { 0, 0, 100, 16 }, false, true, c.highlighted, c.ticked, false, "2x", {}, nullptr, nullptr);
        }
        EXPECT_TRUE (samePixels (item, expected ("2x oversampling", c.layers, c.highlighted)))
            << c.highlighted << c.ticked;
    }

    // The list: one column, items 100 wide and as high as the box's text, at least the box's width.
    int width = 0, height = 0;
    // The ideal size is fixed at 100 by 16 whatever the text.
    lf.getIdealPopupMenuItemSize ("4x", false, 16, width, height);
    EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (100, 16));

    // The box's first child is its text label; the popup options take it as an argument.
    auto* label = dynamic_cast<juce::Label*> (dropdown->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (2, 3, 7, 16));

    const auto options = lf.getOptionsForComboBoxPopupMenu (*dropdown, *label);
    EXPECT_EQ (options.getStandardItemHeight(), 16);
    EXPECT_EQ (options.getMinimumWidth(), 21);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getTargetComponent(), dropdown.get());
}

TEST_F (OversampleDropdownTest, HoverShowsTheHintAndLeavingClearsIt)
{
    // Created after the box, yet the box still writes its hint into it.
    hintLabel = std::make_unique<juce::Label>();
    SyntheticMouse mouse (*dropdown);

    mouse.enter();
    EXPECT_EQ (hintLabel->getText(), "oversampling");
    mouse.exit();
    EXPECT_EQ (hintLabel->getText(), "");

    // A press opens the list (posted to the message loop) and clears the hint at once, although
    // the pointer is still over the box. The box goes before the list could open headless.
    mouse.enter();
    mouse.press ({ 10.0f, 9.0f });
    EXPECT_EQ (hintLabel->getText(), "");
    dropdown.reset();
}
