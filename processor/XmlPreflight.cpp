#include "XmlPreflight.h"

#include <expat.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

namespace
{
struct Check
{
    XML_Parser parser;
    int depth = 0;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static Check& from (void* userData) { return *static_cast<Check*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& check = from (userData);

        if (++check.depth > XmlPreflight::maxNestingDepth)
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

/** What expat reads in place of a reference that XML forbids but JUCE writes. */
constexpr std::string_view permittedReference = "&#xFFFD;";

/** Characters that XML 1.0 forbids but a juce::String holds (a file name can bring any of them)
    and JUCE's XML writer writes as numeric references: control characters other than tab, line
    feed and carriage return, halves of surrogate pairs, U+FFFE and U+FFFF. JUCE's parser reads
    such a reference back into the same character. */
bool isWrittenButForbidden (uint32_t c)
{
    return (c >= 0x1 && c < 0x20 && c != 0x9 && c != 0xa && c != 0xd)
        || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff;
}

/** The length of the numeric reference ("&#N;" or "&#xH;", as XML spells them) that the text
    starts with when it names a character of isWrittenButForbidden(), else 0. At most 8 digits:
    no more than JUCE's parser takes, so that it reads the same character. */
size_t forbiddenReferenceLength (std::string_view text)
{
    constexpr std::ptrdiff_t maxDigits = 8;
    const bool hex = text.size() > 2 && text[2] == 'x';
    const auto* first = text.data() + (hex ? 3 : 2);
    const auto* end = text.data() + text.size();
    uint32_t value = 0;
    const auto [last, error] = std::from_chars (first, end, value, hex ? 16 : 10);

    if (error != std::errc() || last - first > maxDigits || last == end || *last != ';'
        || ! isWrittenButForbidden (value))
        return 0;

    return (size_t) (last + 1 - text.data());
}
} // namespace

bool XmlPreflight::accepts (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > (size_t) INT_MAX)
        return false;

    // The given encoding overrides whatever the text declares: JUCE reads it as UTF-8 too.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                               &XML_ParserFree);
    if (parser == nullptr)
        return false;

    Check check { parser.get() };
    XML_SetUserData (parser.get(), &check);
    XML_SetElementHandler (parser.get(), &Check::startElement, &Check::endElement);
    XML_SetProcessingInstructionHandler (parser.get(), &Check::processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), &Check::startDoctype);

    const auto feed = [&] (std::string_view piece, bool last)
    {
        return XML_Parse (parser.get(), piece.data(), (int) piece.size(), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK
            && ! check.refused;
    };

    // Expat reads a permitted reference in place of each one to a character that JUCE writes
    // but XML forbids. Wherever such a reference is no reference (in a comment, in a CDATA
    // section), the other one is as well-formed; wherever it cannot stand, neither can the other.
    const std::string_view all (text, numBytes);
    size_t done = 0;

    for (auto at = all.find ("&#"); at != std::string_view::npos; at = all.find ("&#", at + 1))
    {
        if (const auto length = forbiddenReferenceLength (all.substr (at)))
        {
            if (! feed (all.substr (done, at - done), false) || ! feed (permittedReference, false))
                return false;

            done = at + length;
        }
    }

    return feed (all.substr (done), true);
}
