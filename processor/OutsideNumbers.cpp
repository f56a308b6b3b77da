/*
 * read() first rejects text whose exponent would overflow the reader. It then converts through
 * juce::var and rejects results that are not finite. truncate() clamps before casting.
 */
#include "OutsideNumbers.h"

#include <cmath>

namespace OutsideNumbers
{
bool hasOverlongExponent (const juce::String& text)
{
    const auto* p = text.toRawUTF8();

    for (size_t i = 0; p[i] != 0; ++i)
    {
        // An 'e' counts as an exponent only after a digit or a point, so the 'e' in a word such as
        // "one" is skipped.
        const bool afterMantissa = i > 0 && (juce::CharacterFunctions::isDigit (p[i - 1]) || p[i - 1] == '.');

        if ((p[i] != 'e' && p[i] != 'E') || ! afterMantissa)
            continue;

        auto j = i + 1;
        if (p[j] == '+' || p[j] == '-')
            ++j;
        // Leading zeros are not counted: "1e0000000005" has one significant exponent digit and
        // passes.
        while (p[j] == '0')
            ++j;

        int digits = 0;
        while (juce::CharacterFunctions::isDigit (p[j]))
            ++j, ++digits;

        if (digits >= 10)
            return true;
    }

    return false;
}

int truncate (float value)
{
    constexpr auto limit = 1.0e9f; // well inside what an int holds
    return std::isnan (value) ? 0 : (int) juce::jlimit (-limit, limit, value);
}

std::optional<double> read (const juce::var& value)
{
    if (value.isString() && hasOverlongExponent (value.toString()))
        return {};

    const auto number = (double) value;

    if (! std::isfinite (number))
        return {};

    return number;
}
}
