// The picture buttons of the preset bar: rows drawn, hints written, presses and toggles.
#include "PresetTestHelpers.h"
#include "ZUVPresetButton.h"

using namespace PresetTest;

namespace
{
/** A 54 x 162 picture whose three rows are solid red, green and blue. */
juce::Image threeRowPicture()
{
    // Each row is 54 pixels high, so row 0 is red, row 1 green and row 2 blue; the final argument
    // clears the picture to transparent, so any pixel not filled stays at alpha 0.
    juce::Image picture (juce::Image::ARGB, 54, 162, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 54, 54);
    // Lime is full-intensity green, which passes the green > 200 and red < 50 test in shownRow; a
    // darker green would be read as blue.
    g.setColour (juce::Colours::lime);
    g.fillRect (0, 54, 54, 54);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 108, 54, 54);
    return picture;
}

/** Which row shows in the painted component: "red", "green", "blue", or "none". Also checks
    that the row fills a centred square of the component's smaller side and nothing else. */
juce::String shownRow (juce::Component& button)
{
    const auto image = paintedImage (button);
    const int side = juce::jmin (button.getWidth(), button.getHeight());
    // For a 30 x 16 button the side is 16, so the expected square is 16 x 16 with its centre at
    // (15, 8), which places it at x 7 and y 0.
    const auto square = juce::Rectangle<int> (side, side).withCentre (button.getLocalBounds().getCentre());
    const auto ink = inkBounds (image);

    // Empty ink falls through to the centre check and reads as "none". Ink anywhere other than the
    // square returns its bounds, so a failed EXPECT_EQ prints where the row was actually drawn.
    if (! ink.isEmpty() && ink != square)
        return "drawn at " + ink.toString();

    // The centre pixel is always inside the expected square, so it samples the row that was drawn.
    const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);

    if (centre.getAlpha() == 0)
        return "none";

    if (centre.getRed() > 200 && centre.getGreen() < 50)
        return "red";

    if (centre.getGreen() > 200 && centre.getRed() < 50)
        return "green";

    // Any opaque centre that is neither strongly red nor strongly green counts as blue;
    // threeRowPicture makes blue the only remaining row.
    return "blue";
}
} // namespace

TEST (ZUVPresetButton, HoverShowsRowOneAndTheHintAtEverySize)
{
    std::unique_ptr<juce::Label> hint = std::make_unique<juce::Label>();

    // The sizes cover two squares, a wide button and a tall one, so the row has to be scaled and
    // centred on the smaller side each time. The same hint label is reused across iterations.
    for (const auto size : { juce::Point<int> (16, 16), juce::Point<int> (18, 18), juce::Point<int> (30, 16), juce::Point<int> (16, 40) })
    {
        SCOPED_TRACE (size.toString());
        ZUVPresetButton button (hint, "save preset");
        button.image = threeRowPicture();
        button.setSize (size.x, size.y);

        EXPECT_EQ (shownRow (button), "red");

        button.mouseEnter (mouseEventAt (button, {}));
        EXPECT_EQ (shownRow (button), "green");
        EXPECT_EQ (hint->getText(), "save preset");

        // Pressing keeps the hover row (green) showing; no separate pressed row is drawn.
        button.mouseDown (mouseEventAt (button, {}));
        EXPECT_EQ (shownRow (button), "green");

        // Leaving clears the hint to an empty string and brings back row 0.
        button.mouseExit (mouseEventAt (button, {}));
        EXPECT_EQ (shownRow (button), "red");
        EXPECT_EQ (hint->getText(), "");
    }
}

TEST (ZUVPresetButton, EveryPressRunsTheActionAndNothingElseDoes)
{
    std::unique_ptr<juce::Label> hint = std::make_unique<juce::Label>();
    ZUVPresetButton button (hint, "load preset");
    button.setSize (16, 16);
    int clicks = 0;

    // Pressing with no onClick set must do nothing, and must not count once onClick is assigned.
    button.mouseDown (mouseEventAt (button, {})); // no action yet: nothing happens
    button.onClick = [&] { ++clicks; };

    const auto left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;
    button.mouseDown (mouseEventAt (button, { 8, 8 }, 1, left));
    button.mouseUp (mouseEventAt (button, { 8, 8 }, 1, left));
    button.mouseDown (mouseEventAt (button, { 8, 8 }, 1, right));
    button.mouseDrag (mouseEventAt (button, { 40, 8 }, 1, right));
    button.mouseUp (mouseEventAt (button, { 40, 8 }, 1, right));
    button.mouseDown (mouseEventAt (button, { 8, 8 }, 2, left)); // second press of a double-click
    button.mouseDoubleClick (mouseEventAt (button, { 8, 8 }, 2, left));

    // Three presses count: left down, right down and the second down of the double-click. mouseUp,
    // dragging off and mouseDoubleClick add nothing, so the action fires on mouseDown whichever
    // button is used.
    EXPECT_EQ (clicks, 3);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (ZUVPresetButton, IdsPickTheEmbeddedPictures)
{
    std::unique_ptr<juce::Label> hint;

    for (int id = 0; id <= 8; ++id)
    {
        ZUVPresetButton button (hint, {});
        button.setId (id);
        // Only ids 2 to 5 load a built-in picture, and each is 54 x 162 like threeRowPicture.
        // Other ids leave the image invalid. The hint pointer is empty here because nothing
        // hovers.
        const bool known = id >= 2 && id <= 5;
        EXPECT_EQ (button.image.isValid(), known) << id;

        if (known)
        {
            EXPECT_EQ (button.image.getBounds(), juce::Rectangle<int> (54, 162)) << id;
        }
    }

    // A button whose image was never set paints nothing, so no pixel has alpha.
    ZUVPresetButton blank (hint, {});
    blank.setSize (16, 16);
    EXPECT_EQ (shownRow (blank), "none");
}

//==============================================================================
TEST (ZUVPresetToggleButton, StateHintsFollowIdAndState)
{
    std::unique_ptr<juce::Label> hint = std::make_unique<juce::Label>();

    struct Case { int id; const char* off; const char* on; bool picture; };

    // Ids 6 and 7 have a picture and state names. Id 3 has a picture on the plain button but gives
    // the toggle neither a picture nor a hint, and -1 gives neither.
    const Case cases[] {
        { 6, "tooltips off", "tooltips on", true },
        { 7, "solo off", "solo on", true },
        { 3, "", "", false },
        { -1, "", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ZUVPresetToggleButton toggle (hint);
        toggle.setId (c.id);
        toggle.setSize (18, 18);
        EXPECT_EQ (toggle.image.isValid(), c.picture);

        // Presetting "stale" proves that mouseEnter overwrites the label, writing an empty string
        // for ids without names instead of leaving the old text.
        hint->setText ("stale", juce::dontSendNotification);
        toggle.mouseEnter (mouseEventAt (toggle, {}));
        EXPECT_EQ (hint->getText(), c.off);
        toggle.mouseExit (mouseEventAt (toggle, {}));
        EXPECT_EQ (hint->getText(), "");

        // The mouse has already left, yet a synchronous notification still writes the "on" hint.
        toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (hint->getText(), c.on);
        toggle.mouseEnter (mouseEventAt (toggle, {}));
        EXPECT_EQ (hint->getText(), c.on);
    }
}

TEST (ZUVPresetToggleButton, NotificationsWriteTheHintThenCallBack)
{
    struct Case { bool withLabel; juce::NotificationType notification; bool hinted; int callbacks; };

    // dontSendNotification skips both the hint and the callback. Without a label, the callbacks
    // still run.
    const Case cases[] {
        { true, juce::sendNotificationSync, true, 2 },
        { true, juce::dontSendNotification, false, 0 },
        { false, juce::sendNotificationSync, false, 2 },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Label> hint = c.withLabel ? std::make_unique<juce::Label>() : nullptr;
        ZUVPresetToggleButton toggle (hint);
        toggle.setId (ZUVPresetToggleButton::soloId);
        // The picture is replaced after setId, so shownRow reads the known colours. The "on" state
        // shows row 1, the same row as hover.
        toggle.image = threeRowPicture();
        toggle.setSize (30, 16);

        juce::StringArray seen;
        toggle.onToggled = [&] { seen.add (hint != nullptr ? hint->getText() : "no label"); };

        EXPECT_EQ (shownRow (toggle), "red");

        toggle.setToggleState (true, c.notification);
        EXPECT_EQ (shownRow (toggle), "green");

        if (c.withLabel)
        {
            EXPECT_EQ (hint->getText(), c.hinted ? "solo on" : "");
        }

        // Setting the state it already has produces no callback, so only the on and off changes
        // count, which gives two.
        toggle.setToggleState (true, c.notification); // no change, no notification
        toggle.setToggleState (false, c.notification);
        EXPECT_EQ (shownRow (toggle), "red");

        EXPECT_EQ (seen.size(), c.callbacks);

        if (c.callbacks > 0)
        {
            // Each callback already sees the new hint, so the hint is written before onToggled
            // runs.
            EXPECT_EQ (seen.joinIntoString (","), c.withLabel ? "solo on,solo off" : "no label,no label");
        }
    }
}

// Automation or a loaded preset moves the solo parameter: the attachment flips the toggle
// with a notification, so the hint names the new state.
TEST (ZUVPresetToggleButton, FollowsItsParameterThroughAnAttachment)
{
    struct SoloProcessor : StubProcessor
    {
        SoloProcessor()
            : apvts (*this, nullptr, "QUMA_2",
                     { std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "soloID", 1 }, "Solo", false) })
        {
        }

        juce::AudioProcessorValueTreeState apvts;
    } processor;

    std::unique_ptr<juce::Label> hint = std::make_unique<juce::Label>();
    ZUVPresetToggleButton toggle (hint);
    toggle.setId (ZUVPresetToggleButton::soloId);
    int toggled = 0;
    toggle.onToggled = [&] { ++toggled; };

    // The test expects the toggle and hint to be updated by the time setValueNotifyingHost
    // returns.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, "soloID", toggle);
    auto* solo = processor.apvts.getParameter ("soloID");

    for (const bool on : { true, false, true })
    {
        solo->setValueNotifyingHost (on ? 1.0f : 0.0f);
        EXPECT_EQ (toggle.getToggleState(), on);
        EXPECT_EQ (hint->getText(), on ? "solo on" : "solo off");
    }

    // Starting from false, each of the three values is a change, so each change produces one
    // callback.
    EXPECT_EQ (toggled, 3);
}
