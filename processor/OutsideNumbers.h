#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/**
    Numbers that reach the plug-in from outside: a host chunk, a preset file, the settings file,
    a text typed into a host's parameter field. They can be anything: not a number, infinite, or
    text that JUCE's number reader cannot read without overflowing (it accumulates an exponent
    in an int, so ten or more exponent digits overflow it).

    Such a number is unreadable. An entry of a state tree that holds one is left out before the
    tree is applied, so the rules for a missing entry decide what the plug-in does instead: a
    parameter without its "value" takes its default, an editor entry without a value its
    default.
*/
namespace OutsideNumbers
{
    /** True when a number in the text has an exponent of ten or more significant digits. */
    bool hasOverlongExponent (const juce::String& text);

    /** The value truncated toward zero: 0 for a value that is not a number, and the nearest
        end for one beyond what an int holds, where a plain cast is undefined. */
    int truncate (float value);

    /** The number that juce::var gives for the value, when reading it is safe and the number is
        finite; nothing otherwise. */
    std::optional<double> read (const juce::var& value);
}
