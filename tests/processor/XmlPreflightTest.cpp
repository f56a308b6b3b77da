// The check that XML text from outside passes before JUCE's parser reads it.
#include "XmlPreflight.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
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
        { nested (XmlPreflight::maxNestingDepth), true },
        { nested (XmlPreflight::maxNestingDepth + 1), false },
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
    for (const int c : { 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff })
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
        inAttribute ("&#x110000;"),
        inAttribute ("&#X1;"),                          // XML spells hexadecimal with a small x
        inAttribute ("&#1"),                            // no semicolon
        inAttribute ("&#x;"),
        inAttribute ("&#000000001;"),                   // more digits than JUCE's parser reads
        decl + "<r>&#1;<?q?>x</r>",                     // the other refusals still hold after one
        decl + "<r>&#1;</a>",
        decl + "<r>&#1;" + nested (XmlPreflight::maxNestingDepth) + "</r>",
    };

    for (const auto& text : refused)
        EXPECT_FALSE (XmlPreflight::accepts (text.data(), text.size())) << text;
}
