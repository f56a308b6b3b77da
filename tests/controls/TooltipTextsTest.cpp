// The hover help table: its keys and sentences, read the way the editor reads them.
#include "TooltipTexts.h"

#include <gtest/gtest.h>

namespace
{
// The quote is built from its code point, so the expected text does not depend on how this source
// file is encoded.
const juce::String rightSingleQuote = juce::String::charToString ((juce::juce_wchar) 0x2019);

// Order does not matter here: each entry is looked up by its key.
const std::vector<std::pair<std::string, juce::String>> expectedTexts {
    { "oversampling", "oversampling" },
    { "savedefault",  "save as default" },
    { "reset",        "reset to default" },
    { "node",         "sets the compression amount and dry-wet balance" },
    { "autogain",     "increases or decreases the automatic make-up gain" },
    { "calibrate",    "opens or closes the tweak panel" },
    { "output",       "sets the global output volume" },
    { "attack",       "sets how fast the compressor engages" },
    { "release",      "sets how fast the compressor disengages" },
    { "ratio",        "sets the compression intensity" },
    { "harmonics",    "adds gain-reduction dependent harmonic saturation" },
    { "punch",        "emphasizes attack transients on percussive material" },
    { "shape",        "emphasizes high and low frequencies in the signal" },
    { "tilt",         "tilts the compressor" + rightSingleQuote + "s focus towards the low or high frequencies" },
    { "lo preserve",  "leaves frequencies below the cutoff point un-compressed" },
    { "hi preserve",  "leaves frequencies above the cutoff point un-compressed" },
    { "bypass",       "bypass plugin" },
    { "save",         "save preset" },
    { "load",         "load preset" },
    { "next",         "next preset" },
    { "prev",         "previous preset" },
};
} // namespace

TEST (TooltipTexts, HoldsExactlyTheTwentyOneHints)
{
    // Equal sizes, plus every expected key being found, mean the table has no extra keys and none
    // missing.
    EXPECT_EQ (expectedTexts.size(), TooltipTexts.size());

    for (const auto& [key, text] : expectedTexts)
    {
        SCOPED_TRACE (key);
        const auto found = TooltipTexts.find (key);
        ASSERT_NE (TooltipTexts.end(), found);
        // The table stores UTF-8 bytes. Decoding them directly must give the same text that
        // getTooltipText returns.
        EXPECT_EQ (text, juce::String::fromUTF8 (found->second.data(), (int) found->second.size()));
        EXPECT_EQ (text, getTooltipText (key));
    }
}

TEST (TooltipTexts, TiltTextCarriesTheTypographicApostropheAsUtf8)
{
    const auto& bytes = TooltipTexts.at ("tilt");
    // The text is 64 characters. The quote takes 3 bytes in UTF-8 but 1 character, so there are 2
    // more bytes than characters: 66.
    EXPECT_EQ (66u, bytes.size());
    EXPECT_NE (std::string::npos, bytes.find ("compressor\xE2\x80\x99s"));

    const auto text = getTooltipText ("tilt");
    EXPECT_EQ (64, text.length());
    EXPECT_TRUE (text.contains ("compressor" + rightSingleQuote + "s"));
    // No plain ASCII apostrophe may stand in for the typographic one.
    EXPECT_FALSE (text.containsChar ('\''));
}

TEST (TooltipTexts, KeysAreCaseSensitive)
{
    // "Tilt" differs from a key only by case. "previous" appears in a hint text, but the key is
    // "prev".
    EXPECT_EQ (TooltipTexts.end(), TooltipTexts.find ("Tilt"));
    EXPECT_EQ (TooltipTexts.end(), TooltipTexts.find ("previous"));
}
