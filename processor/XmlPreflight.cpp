#include "XmlPreflight.h"

#include <expat.h>

#include <climits>
#include <memory>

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

    const auto status = XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE);
    return status == XML_STATUS_OK && ! check.refused;
}
