// The tweak panel and the oversampling drop-down in a real window, operated with real pointer
// events sent from outside the process by xdotool. They move the display's pointer, so they run
// only as the ctest entry controls_tests.in_real_windows, on a private display.
#include "AdvancedPanel.h"
#include "OversampleDropdown.h"
#include "RealWindow.h"
#include "TestSupport.h"
#include "TooltipTexts.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

// After JUCE's headers: Xlib's macros would clash with names there.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace
{
/** The pointer image that the X server shows, read over a connection of its own (XFixes, as a
    screen recorder reads it), so that it is what a person sees, whoever set it. */
class ServerCursor
{
public:
    struct Image
    {
        int width = 0, height = 0, hotX = 0, hotY = 0;
        std::vector<unsigned long> pixels;

        bool operator== (const Image& other) const
        {
            return width == other.width && height == other.height && hotX == other.hotX && hotY == other.hotY
                && pixels == other.pixels;
        }
    };

    ServerCursor() : display (XOpenDisplay (nullptr)) {}

    ~ServerCursor()
    {
        if (display == nullptr)
            return;

        if (handWindow != 0)
            XDestroyWindow (display, handWindow);

        if (hand != 0)
            XFreeCursor (display, hand);

        XCloseDisplay (display);
    }

    bool isOpen() const
    {
        int eventBase = 0, errorBase = 0;
        return display != nullptr && XFixesQueryExtension (display, &eventBase, &errorBase);
    }

    Image current() const
    {
        Image image;

        if (auto* shown = XFixesGetCursorImage (display))
        {
            image = { shown->width, shown->height, shown->xhot, shown->yhot,
                      std::vector<unsigned long> (shown->pixels, shown->pixels + shown->width * shown->height) };
            XFree (shown);
        }

        return image;
    }

    /** The X server's pointing hand, the cursor that a program asks for as XC_hand2: read over a
        small window of this connection at the bottom right of the screen, with that cursor. */
    Image pointingHand()
    {
        const auto screen = DefaultScreen (display);
        const int x = DisplayWidth (display, screen) - 20, y = DisplayHeight (display, screen) - 20;

        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        hand = XCreateFontCursor (display, XC_hand2);
        attributes.cursor = hand;
        handWindow = XCreateWindow (display, RootWindow (display, screen), x, y, 16, 16, 0, CopyFromParent, InputOnly,
                                    CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
        XMapWindow (display, handWindow);
        XWarpPointer (display, None, RootWindow (display, screen), 0, 0, 0, 0, x + 8, y + 8);
        XSync (display, False);
        return current();
    }

private:
    Display* display = nullptr;
    Window handWindow = 0;
    Cursor hand = 0;
};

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
        if (const auto reason = RealWindow::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;
        ASSERT_TRUE (RealWindow::prepareDisplay());

        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
        window = std::make_unique<Window> (*processor);
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (true);
        real = std::make_unique<RealWindow> (*window);
        ASSERT_TRUE (real->waitUntilShown());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        real.reset();
        window.reset();
        processor.reset();
    }

    static juce::Point<int> centreOf (juce::Component& c) { return RealWindow::centreOf (c); }
    bool movePointerTo (juce::Point<int> screen) { return real->moveTo (screen); }
    bool pumpUntil (const std::function<bool()>& condition) { return real->waitFor (condition); }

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
    std::unique_ptr<RealWindow> real;
};
} // namespace

TEST_F (ControlsInAWindowTest, HoveringAndDraggingAKnobReadsOutInTheHeader)
{
    auto& panel = window->panel;

    ASSERT_TRUE (movePointerTo (centreOf (panel.tiltKnob)));
    EXPECT_TRUE (pumpUntil ([&] { return panel.headerLabel->getText() == "tilt: 0%"; }));
    EXPECT_EQ (window->hintLabel->getText(), getTooltipText ("tilt"));

    // 100 pixels up is half of punch's range; the header follows the drag before the release.
    const auto start = centreOf (panel.punchKnob);
    ASSERT_TRUE (movePointerTo (start));
    ASSERT_TRUE (real->press());
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE (movePointerTo (start - juce::Point<int> (0, 25 * step)));

    EXPECT_TRUE (pumpUntil ([&] { return raw ("transientBoostId") == 50.0f; }));
    EXPECT_EQ (panel.headerLabel->getText(), "punch: 50%");
    EXPECT_EQ (panel.punchKnob.knobLayer.currentFrame, 63);
    ASSERT_TRUE (real->release());

    // Away from the panel: the header and the hint go back.
    ASSERT_TRUE (movePointerTo (window->getScreenPosition() + juce::Point<int> (260, 20)));
    EXPECT_TRUE (pumpUntil ([&] { return panel.headerLabel->getText() == "tweak panel"; }));
    EXPECT_EQ (window->hintLabel->getText(), "");
}

TEST_F (ControlsInAWindowTest, ChoosingTheThirdListEntryOversamplesFourTimes)
{
    auto& dropdown = window->dropdown;
    ASSERT_TRUE (pumpUntil ([&] { return dropdown.getSelectedId() == 1; }));

    ASSERT_TRUE (movePointerTo (centreOf (dropdown)));
    EXPECT_TRUE (pumpUntil ([&] { return window->leftHintLabel->getText() == "oversampling"; }));

    ASSERT_TRUE (real->click());
    juce::Component* list = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (list = openList()) != nullptr; }));
    const auto seenOpen = juce::Time::getMillisecondCounter();
    EXPECT_EQ (window->leftHintLabel->getText(), "");   // opening clears the hint under the pointer

    // The list's items are its children, top to bottom.
    juce::Array<juce::Component*> items;
    for (auto* child : list->getChildren())
        if (child->isVisible() && child->getHeight() == 16)
            items.add (child);
    ASSERT_EQ (items.size(), 3);

    // A list ignores a release in its first quarter second (it would be the release of the click
    // that opened it), so the click on the entry comes after a person's pause.
    ASSERT_TRUE (movePointerTo (centreOf (*items[2])));
    ASSERT_TRUE (pumpUntil ([&] { return juce::Time::getMillisecondCounter() > seenOpen + 400; }));
    ASSERT_TRUE (real->click());

    EXPECT_TRUE (pumpUntil ([&] { return raw ("oversampleId") == 2.0f; }));
    EXPECT_EQ (dropdown.getSelectedId(), 3);
    EXPECT_EQ (dropdown.getText(), "4x");
    EXPECT_TRUE (pumpUntil ([&] { return openList() == nullptr; }));
}

TEST_F (ControlsInAWindowTest, TheDropDownShowsThePointingHandOverItsWholeBox)
{
    ServerCursor cursor;
    ASSERT_TRUE (cursor.isOpen()) << "needs the X server's XFixes extension";

    const auto hand = cursor.pointingHand();
    ASSERT_GT (hand.width, 0);

    // The window's background keeps the display's default pointer, so the check can tell them apart.
    ASSERT_TRUE (movePointerTo (window->getScreenPosition() + juce::Point<int> (260, 20)));
    ASSERT_TRUE (pumpUntil ([&] { return ! (cursor.current() == hand); }));

    // Points spread over the 21 x 19 box, inside and outside the text label that the box holds.
    auto& dropdown = window->dropdown;
    for (const int x : { 1, 5, 10, 15, 19 })
    {
        for (const int y : { 1, 9, 17 })
        {
            SCOPED_TRACE ("at (" + std::to_string (x) + ", " + std::to_string (y) + ") of the box");
            ASSERT_TRUE (real->moveTo (dropdown, juce::Point<int> (x, y)));
            EXPECT_TRUE (pumpUntil ([&] { return cursor.current() == hand; }));
        }
    }
}
