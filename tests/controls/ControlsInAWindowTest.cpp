// The tweak panel and the oversampling drop-down in a real window, operated with real pointer
// events sent from outside the process by xdotool. They move the display's pointer, so they run
// only as the ctest entry controls_tests.in_real_windows, on a private display.
#include "AdvancedPanel.h"
#include "OversampleDropdown.h"
#include "TestSupport.h"
#include "TooltipTexts.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
bool canDriveAPointer()
{
    return juce::SystemStats::getEnvironmentVariable ("QUMA_WINDOW_TESTS", {}).isNotEmpty()
        && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
        && juce::File ("/usr/bin/xdotool").existsAsFile();
}

/** Runs xdotool with the given arguments and waits for it; the events it sends are dispatched
    afterwards by the message loop. */
bool xdotool (const juce::String& arguments)
{
    juce::ChildProcess process;
    return process.start ("xdotool " + arguments) && process.waitForProcessToFinish (10000)
        && process.getExitCode() == 0;
}

bool movePointerTo (juce::Point<int> screen)
{
    return xdotool ("mousemove " + juce::String (screen.x) + " " + juce::String (screen.y));
}

/** What the main view gives the two controls: the tweak panel, the drop-down and the hint labels. */
struct Window : juce::Component
{
    explicit Window (TemplateEffectAudioProcessor& processor)
        : panel (processor, hintLabel),
          dropdown (*processor.parameterManager.apvts, "oversampleId", leftHintLabel, getTooltipText ("oversampling"))
    {
        hintLabel = std::make_unique<juce::Label>();
        leftHintLabel = std::make_unique<juce::Label>();
        addAndMakeVisible (panel);
        addAndMakeVisible (dropdown);
        dropdown.addChoices (processor.oversampleParam.choices,
                             juce::Font (juce::Typeface::createSystemTypefaceFor (
                                             BinaryData::GalanoGrotesqueRegular_otf,
                                             (size_t) BinaryData::GalanoGrotesqueRegular_otfSize))
                                 .withHeight (12.0f));
        setOpaque (true);
        setBounds (100, 100, 520, 200);
        panel.setBounds (25, 100, 470, 75);
        dropdown.setBounds (8, 56, 21, 19);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    std::unique_ptr<juce::Label> hintLabel, leftHintLabel;
    AdvancedPanel panel;
    OversampleDropdown dropdown;
};

class ControlsInAWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! canDriveAPointer())
            GTEST_SKIP() << "runs as the ctest entry controls_tests.in_real_windows, on a private display";

        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        window = std::make_unique<Window> (*processor);
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (TestSupport::pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        TestSupport::pumpMessages (200);   // let the window be mapped before pointing at it
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        processor.reset();
    }

    juce::Point<int> centreOf (juce::Component& c) { return c.getScreenBounds().getCentre(); }

    float raw (const juce::String& id)
    {
        return processor->parameterManager.apvts->getRawParameterValue (id)->load();
    }

    /** The top-level window that is not ours: the drop-down's open list. */
    static juce::Component* openList()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && dynamic_cast<Window*> (c) == nullptr && c->isShowing())
                return c;
        return nullptr;
    }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<Window> window;
};
} // namespace

TEST_F (ControlsInAWindowTest, HoveringAndDraggingAKnobReadsOutInTheHeader)
{
    auto& panel = window->panel;

    ASSERT_TRUE (movePointerTo (centreOf (panel.tiltKnob)));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return panel.headerLabel->getText() == "tilt: 0%"; }));
    EXPECT_EQ (window->hintLabel->getText(), getTooltipText ("tilt"));

    // 100 pixels up is half of punch's range; the header follows the drag before the release.
    const auto start = centreOf (panel.punchKnob);
    ASSERT_TRUE (movePointerTo (start));
    ASSERT_TRUE (xdotool ("mousedown 1"));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE (movePointerTo (start - juce::Point<int> (0, 25 * step)));

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return raw ("transientBoostId") == 50.0f; }));
    EXPECT_EQ (panel.headerLabel->getText(), "punch: 50%");
    EXPECT_EQ (panel.punchKnob.knobLayer.currentFrame, 63);
    ASSERT_TRUE (xdotool ("mouseup 1"));

    // Away from the panel: the header and the hint go back.
    ASSERT_TRUE (movePointerTo (window->getScreenPosition() + juce::Point<int> (260, 20)));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return panel.headerLabel->getText() == "tweak panel"; }));
    EXPECT_EQ (window->hintLabel->getText(), "");
}

TEST_F (ControlsInAWindowTest, ChoosingTheThirdListEntryOversamplesFourTimes)
{
    auto& dropdown = window->dropdown;
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return dropdown.getSelectedId() == 1; }));

    ASSERT_TRUE (movePointerTo (centreOf (dropdown)));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return window->leftHintLabel->getText() == "oversampling"; }));

    ASSERT_TRUE (xdotool ("click 1"));
    juce::Component* list = nullptr;
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return (list = openList()) != nullptr; }));
    EXPECT_EQ (window->leftHintLabel->getText(), "");   // opening clears the hint under the pointer

    // The list's items are its children, top to bottom.
    juce::Array<juce::Component*> items;
    for (auto* child : list->getChildren())
        if (child->isVisible() && child->getHeight() == 16)
            items.add (child);
    ASSERT_EQ (items.size(), 3);

    ASSERT_TRUE (movePointerTo (centreOf (*items[2])));
    TestSupport::pumpMessages (100);
    ASSERT_TRUE (xdotool ("click 1"));

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return raw ("oversampleId") == 2.0f; }));
    EXPECT_EQ (dropdown.getSelectedId(), 3);
    EXPECT_EQ (dropdown.getText(), "4x");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return openList() == nullptr; }));
}
