#pragma once

#include <cstddef>

/**
    A strict, linear-time look at XML text from outside (host chunks, preset files) before
    JUCE's XmlDocument is allowed to parse it.

    JUCE's parser is written for trusted text. On damaged text it can loop forever (a
    processing instruction inside an element, followed by character data, is skipped and then
    rolled back again on every turn of its child-element loop), it recurses once per nesting
    level until the stack runs out, and it expands document-type entities in its own ad-hoc
    way. Expat, which is made for untrusted input, reads the text first, in one pass; only what
    it accepts, without a document type declaration, without processing instructions inside the
    root element and within the bounds of StateLimits, goes on to JUCE. Nothing the plug-in
    writes has any of these or comes near the bounds.

    JUCE's writer does write one thing that XML forbids: a name (a preset's file path) may hold
    control characters, halves of surrogate pairs, U+FFFE, U+FFFF, and values beyond Unicode
    (JUCE's UTF-8 decoder makes up to 0x3FFFFF of a file name that is not UTF-8), and it writes
    them as numeric references ("&#1;"), which JUCE's parser reads back into the same
    characters. Expat reads a copy of the text in which they refer to a permitted character;
    JUCE reads the text as it is.

    An attribute named "base64:..." becomes a block of as many bytes as its value declares
    before the first '.'; one that declares more bytes than its value holds is refused.
*/
struct XmlPreflight
{
    /** True when the UTF-8 text (exactly numBytes bytes, no terminator needed) is well-formed
        XML, within the bounds of StateLimits, that JUCE's parser may safely read. */
    static bool accepts (const char* text, size_t numBytes);
};
