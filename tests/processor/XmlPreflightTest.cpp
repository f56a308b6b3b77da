// The check that XML text from outside passes before JUCE's parser reads it.
#include "XmlPreflight.h"

#include <gtest/gtest.h>
#include <string>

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
