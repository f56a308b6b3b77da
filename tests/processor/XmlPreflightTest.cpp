// The check that XML text from outside passes before JUCE's parser reads it.
#include "ExpatCallCount.h"
#include "StateLimits.h"
#include "XmlPreflight.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace
{
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
}

TEST (XmlPreflight, AcceptsPlainXmlAndRefusesWhatTheParserMishandles)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    const std::pair<std::string, bool> cases[] = {
        { decl + "<QUMA_2 a=\"&amp;&lt;&#10;&#x20AC;\xc3\xbc\"><PARAM id=\"x\" value=\"1.0\"/></QUMA_2>", true },
        { decl + "<!-- note --><?tool before?><r><!-- c -->text<![CDATA[<x>]]></r><?tool after?>", true },
        { nested (StateLimits::maxNestingDepth), true },
        { nested (StateLimits::maxNestingDepth + 1), false },
        { decl + "<r><?q?>x</r>", false },                                       // instruction inside the root
        { decl + "<!DOCTYPE r><r/>", false },                                    // any document type
        { decl + "<r>&undefined;</r>", false },
        { decl + "<r><a></r></a>", false },
        { decl + "<r/>trailing", false },
        { decl + "<r", false },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xe9</r>", false },  // read as UTF-8 whatever it says
        { "", false },
    };

    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (XmlPreflight::accepts (text.data(), text.size()), accepted) << text;
}

// JUCE's writer writes the characters of a name that XML forbids as numeric references, and its
// parser reads them back: those pass, in attribute values and in text. Anything else that XML
// forbids is still refused.
TEST (XmlPreflight, AcceptsReferencesThatJuceWritesForCharactersXmlForbids)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const auto inAttribute = [&decl] (const std::string& value) { return decl + "<QUMA_2 Curr_File=\"a" + value + "b\"/>"; };
    const auto inText = [&decl] (const std::string& value) { return decl + "<r>a" + value + "b</r>"; };

    std::vector<int> forbidden;
    for (int c = 1; c < 0x20; ++c)
        if (c != 0x9 && c != 0xa && c != 0xd)
            forbidden.push_back (c);
    // Values beyond Unicode too: JUCE's UTF-8 decoder makes them of a name that is not UTF-8
    // (F4 90 80 80 gives 0x110000, FF BF BF BF gives 0x3FFFFF).
    for (const int c : { 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff, 0x110000, 0x3fffff })
        forbidden.push_back (c);

    for (const auto c : forbidden)
    {
        char hex[16];
        std::snprintf (hex, sizeof (hex), "&#x%X;", c);

        for (const auto& reference : { "&#" + std::to_string (c) + ";", std::string (hex), "&#000" + std::to_string (c) + ";" })
            for (const auto& text : { inAttribute (reference), inText (reference), inText (reference + reference) })
                EXPECT_TRUE (XmlPreflight::accepts (text.data(), text.size())) << text;
    }

    const std::string refused[] = {
        inAttribute ("&#0;"),
        inAttribute ("&#x400000;"),                     // beyond what JUCE's decoder makes
        inAttribute ("&#X1;"),                          // XML spells hexadecimal with a small x
        inAttribute ("&#1"),                            // no semicolon
        inAttribute ("&#x;"),
        inAttribute ("&#0000000000001;"),               // more digits than JUCE's parser reads
        inAttribute ("&#x000000001;"),
        decl + "<r>&#1;<?q?>x</r>",                     // the other refusals still hold after one
        decl + "<r>&#1;</a>",
        decl + "<r>&#1;" + nested (StateLimits::maxNestingDepth) + "</r>",
    };

    for (const auto& text : refused)
        EXPECT_FALSE (XmlPreflight::accepts (text.data(), text.size())) << text;
}

namespace
{
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

std::string repeated (const std::string& unit, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

/** Attributes with distinct names, numbered from first. */
std::string attributes (int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text;
}

/** Elements holding the given number of attributes in all, as many on each as one may hold. */
std::string elementsWithAttributes (int total)
{
    std::string text;
    for (int done = 0; done < total; done += StateLimits::maxPropertiesOnANode)
        text += "<e" + attributes (done, std::min (StateLimits::maxPropertiesOnANode, total - done)) + "/>";
    return text;
}

/** A root whose one start tag, `<r v="..."/>`, holds the given references in tagBytes bytes. */
std::string tagWithReferences (size_t references, size_t tagBytes)
{
    const auto value = repeated ("&amp;", references) + std::string (tagBytes - 9 - 5 * references, 'a');
    return declaration + "<r v=\"" + value + "\"/>";
}
} // namespace

// The longest name that the plug-in records, as JUCE writes it: a path of 4096 bytes and a
// category of 255, each byte a reference (of the longest form, or to a character XML forbids).
// Expat reads it in one call, whatever the references.
TEST (XmlPreflight, ReadsTheLongestRecordedNameInOneParserCall)
{
    const auto record = [] (const std::string& file, const std::string& category)
    {
        return declaration + "<QUMA_2><Curr_Preset Curr_File=\"" + file + "\" Curr_Cat=\"" + category + "\"/></QUMA_2>";
    };

    const std::string cases[] = {
        record (repeated ("&quot;&#1;", 2048), repeated ("&#31;", 255)),
        record (repeated ("&#1114112;", 1024), repeated ("&quot;", 255)), // 4-byte sequences beyond Unicode
    };

    for (const auto& text : cases)
    {
        const auto before = ExpatCallCount::madeByThisThread();
        EXPECT_TRUE (XmlPreflight::accepts (text.data(), text.size()));
        EXPECT_EQ (ExpatCallCount::madeByThisThread() - before, 1);
    }
}

// What a state may hold is bounded, so that reading one costs time in proportion to its size:
// each bound is accepted, one more is refused.
TEST (XmlPreflight, RefusesStatesBeyondTheBounds)
{
    const auto inRoot = [] (const std::string& inside) { return declaration + "<r>" + inside + "</r>"; };
    const auto oneElementWith = [] (int count) { return declaration + "<r" + attributes (0, count) + "/>"; };
    const auto withBinary = [] (const std::string& value) { return declaration + "<r base64:b=\"" + value + "\"/>"; };
    const auto plainOfSize = [] (size_t size)
    {
        const auto frame = declaration + "<r v=\"\"/>";
        return declaration + "<r v=\"" + std::string (size - frame.size(), 'a') + "\"/>";
    };

    // The references in a start tag times its length: 2^30 at most.
    const size_t references = 2048, tagBytes = ((size_t) 1 << 30) / references;
    static_assert (StateLimits::maxReferenceCopyCost == (uint64_t) 1 << 30);

    const std::tuple<const char*, std::string, bool> cases[] = {
        { "attributes on one element", oneElementWith (StateLimits::maxPropertiesOnANode), true },
        { "one more on one element", oneElementWith (StateLimits::maxPropertiesOnANode + 1), false },
        { "elements", inRoot (repeated ("<e/>", StateLimits::maxNodes - 1)), true },
        { "one more element", inRoot (repeated ("<e/>", StateLimits::maxNodes)), false },
        { "attributes in all", inRoot (elementsWithAttributes (StateLimits::maxProperties)), true },
        { "one more attribute", inRoot (elementsWithAttributes (StateLimits::maxProperties + 1)), false },
        { "text", plainOfSize (StateLimits::maxTextBytes), true },
        { "one more byte", plainOfSize (StateLimits::maxTextBytes + 1), false },
        { "references times the tag's length", tagWithReferences (references, tagBytes), true },
        { "one more byte in the tag", tagWithReferences (references, tagBytes + 1), false },
        { "entities filling the text", tagWithReferences (StateLimits::maxTextBytes / 6, StateLimits::maxTextBytes - 64), false },
        { "references to characters XML forbids", declaration + "<r v=\"" + repeated ("&#1;", 20000) + "\"/>", false },
        { "binary value", withBinary ("4.AAAAAA"), true },
        { "negative binary size", withBinary ("-1.AAAA"), false },      // JUCE's allocation throws
        { "huge binary size", withBinary ("2000000000.AAAA"), false }, // 2 GB for a few bytes
        { "binary size beyond its text", withBinary ("9.AAAA"), false },
    };

    for (const auto& [what, text, accepted] : cases)
    {
        SCOPED_TRACE (testing::Message() << what << " (" << text.size() << " bytes)");
        EXPECT_EQ (XmlPreflight::accepts (text.data(), text.size()), accepted);
    }
}
