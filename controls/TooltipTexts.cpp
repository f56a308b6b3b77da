/*
 * Maps short keys to hover texts, and getTooltipText turns a looked-up entry into a juce::String.
 * Keys may contain spaces, as in "lo preserve", and must match exactly.
 */
#include "TooltipTexts.h"

// The tilt text holds a right single quotation mark (U+2019), written as its UTF-8 bytes so the
// table does not depend on the source file's encoding.
std::map<std::string, std::string> TooltipTexts {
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
    { "tilt",         "tilts the compressor\xE2\x80\x99s focus towards the low or high frequencies" },
    { "lo preserve",  "leaves frequencies below the cutoff point un-compressed" },
    { "hi preserve",  "leaves frequencies above the cutoff point un-compressed" },
    { "bypass",       "bypass plugin" },
    { "save",         "save preset" },
    { "load",         "load preset" },
    { "next",         "next preset" },
    { "prev",         "previous preset" },
};

juce::String getTooltipText (const std::string& key)
{
    // std::map's operator[] inserts an empty entry for an unknown key and returns it, so an
    // unknown key yields an empty text and adds that key to the table.
    const auto& text = TooltipTexts[key];
    // The bytes are decoded as UTF-8, which the multi-byte character in the tilt text needs to
    // come out as one character.
    return juce::String (juce::CharPointer_UTF8 (text.c_str()));
}
