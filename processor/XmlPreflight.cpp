#include "XmlPreflight.h"
#include "StateLimits.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace
{
/** An attribute that JUCE reads as a block of bytes: it allocates as many as the value declares
    before its first '.' (a negative number becomes an allocation that throws). Readable when
    the declared size is a plain number no larger than the value itself, as JUCE writes it. */
bool isReadableBinary (std::string_view name, std::string_view value)
{
    if (name.substr (0, 7) != "base64:")
        return true;

    const auto dot = value.find ('.');

    if (dot == std::string_view::npos)
        return true; // JUCE keeps it as text

    uint64_t declared = 0;
    const auto [last, error] = std::from_chars (value.data(), value.data() + dot, declared);
    return dot > 0 && error == std::errc() && last == value.data() + dot && declared <= value.size();
}

struct Check
{
    XML_Parser parser;
    const char* text; // what the parser reads, in one piece
    int depth = 0;
    int elements = 0;
    int attributes = 0;
    uint64_t referenceCopyCost = 0;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static Check& from (void* userData) { return *static_cast<Check*> (userData); }

    /** What JUCE's parser pays for the references in this start tag's values. */
    uint64_t copyCostOfCurrentTag() const
    {
        const auto* start = text + XML_GetCurrentByteIndex (parser);
        const auto length = (uint64_t) XML_GetCurrentByteCount (parser);
        return (uint64_t) std::count (start, start + length, '&') * length;
    }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char** atts)
    {
        auto& check = from (userData);
        int count = 0;

        for (; atts[2 * count] != nullptr; ++count)
            if (! isReadableBinary (atts[2 * count], atts[2 * count + 1]))
                return check.refuse();

        ++check.depth;
        ++check.elements;
        check.attributes += count;
        check.referenceCopyCost += check.copyCostOfCurrentTag();

        if (check.depth > StateLimits::maxNestingDepth || check.elements > StateLimits::maxNodes
            || count > StateLimits::maxPropertiesOnANode || check.attributes > StateLimits::maxProperties
            || check.referenceCopyCost > StateLimits::maxReferenceCopyCost)
            check.refuse();
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        --from (userData).depth;
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        // Before and after the root element JUCE skips them safely; inside it, it may not.
        auto& check = from (userData);

        if (check.depth > 0)
            check.refuse();
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (userData).refuse();
    }
};

/** Characters that XML 1.0 forbids but a juce::String holds (a file name can bring any of them)
    and JUCE's XML writer writes as numeric references: control characters other than tab, line
    feed and carriage return, halves of surrogate pairs, U+FFFE and U+FFFF, and the values
    beyond Unicode that JUCE's UTF-8 decoder makes of bytes that are not UTF-8 (up to 0x3FFFFF,
    from a lead byte 0xFF). JUCE's parser reads such a reference back into the same character. */
bool isWrittenButForbidden (uint32_t c)
{
    return (c >= 0x1 && c < 0x20 && c != 0x9 && c != 0xa && c != 0xd)
        || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff
        || (c > 0x10ffff && c <= 0x3fffff);
}

/** The length of the numeric reference ("&#N;" or "&#xH;", as XML spells them) that the text
    starts with when it names a character of isWrittenButForbidden(), else 0. No more digits
    than JUCE's parser takes (12 decimal, 8 hexadecimal), so that it reads the same character. */
size_t forbiddenReferenceLength (std::string_view text)
{
    const bool hex = text.size() > 2 && text[2] == 'x';
    const std::ptrdiff_t maxDigits = hex ? 8 : 12;
    const auto* first = text.data() + (hex ? 3 : 2);
    const auto* end = text.data() + text.size();
    uint32_t value = 0;
    const auto [last, error] = std::from_chars (first, end, value, hex ? 16 : 10);

    if (error != std::errc() || last - first > maxDigits || last == end || *last != ';'
        || ! isWrittenButForbidden (value))
        return 0;

    return (size_t) (last + 1 - text.data());
}

/** A copy of the text in which each reference to a character that JUCE writes but XML forbids
    names a tab instead ("&#1;" becomes "&#9;", "&#x1F;" "&#009;"), in as many bytes: wherever
    one is no reference (in a comment, in a CDATA section), the other one is as well-formed;
    wherever it cannot stand, neither can the other. Empty when there is no such reference. */
std::string withPermittedReferences (std::string_view text)
{
    std::string copy;

    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        if (const auto length = forbiddenReferenceLength (text.substr (at)))
        {
            if (copy.empty())
                copy.assign (text);

            std::fill_n (copy.begin() + (std::ptrdiff_t) at + 2, length - 4, '0');
            copy[at + length - 2] = '9';
        }
    }

    return copy;
}
} // namespace

bool XmlPreflight::accepts (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > StateLimits::maxTextBytes)
        return false;

    // The given encoding overrides whatever the text declares: JUCE reads it as UTF-8 too.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                               &XML_ParserFree);
    if (parser == nullptr)
        return false;

    // Read in one call: expat reads an unfinished token again from its start at every call.
    const auto permitted = withPermittedReferences ({ text, numBytes });
    const auto* read = permitted.empty() ? text : permitted.data();

    Check check { parser.get(), read };
    XML_SetUserData (parser.get(), &check);
    XML_SetElementHandler (parser.get(), &Check::startElement, &Check::endElement);
    XML_SetProcessingInstructionHandler (parser.get(), &Check::processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), &Check::startDoctype);

    return XML_Parse (parser.get(), read, (int) numBytes, XML_TRUE) == XML_STATUS_OK && ! check.refused;
}
