// Reading a host's chunk built to be slow: 1 MiB of one kind of token, and the states at the
// bounds of what the plug-in accepts (StateLimits), each restored through setStateInformation
// as a host restores a project.
#include "HostStandIn.h"
#include "PluginProcessor.h"
#include "StateLimits.h"
#include "TemporaryDataFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr size_t mebibyte = 1024 * 1024;

std::string repeated (const std::string& unit, size_t bytes)
{
    std::string text;
    text.reserve (bytes + unit.size());

    while (text.size() + unit.size() <= bytes)
        text += unit;

    return text;
}

/** The plug-in's own state with the given text inserted into its root tag (attributes) or after
    it (elements). */
juce::MemoryBlock withInserted (HostStandIn& host, const std::string& attributes, const std::string& elements = {})
{
    const auto blob = host.getState();
    std::string xml (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    const auto root = xml.find ("<QUMA_2") + 7;
    xml.insert (xml.find ('>', root) + 1, elements);
    xml.insert (root, attributes);

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Distinct attributes, as many as the bounds let one element hold. */
std::string distinctAttributes (int first, int count)
{
    std::string text;

    for (int i = first; i < first + count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";

    return text;
}

enum Shape
{
    plain,
    references,
    entities,
    attributes,
    longestPath,
    referenceBound,
    countBounds,
    entitiesInText,
    recordedDotSlashes,
    recordedSlashes
};

juce::MemoryBlock makeState (HostStandIn& host, Shape shape)
{
    const auto fill = mebibyte - 2048; // the rest of the state fits in this

    switch (shape)
    {
        case plain:       return withInserted (host, " junk=\"" + repeated ("a", fill) + "\"");
        case references:  return withInserted (host, " junk=\"" + repeated ("&#1;", fill) + "\"");
        case entities:    return withInserted (host, " junk=\"" + repeated ("&amp;", fill) + "\"");
        case attributes:  return withInserted (host, distinctAttributes (0, (int) (fill / 12)));

        case longestPath:
            // A path of 4096 bytes and a category of 255, every byte written as JUCE's longest
            // reference for one.
            return withInserted (host, {}, "<Curr_Preset Curr_File=\"" + repeated ("&quot;", 6 * 4096)
                                               + "\" Curr_Cat=\"" + repeated ("&quot;", 6 * 255) + "\"/>");

        case referenceBound:
        {
            // One value of plain text with as many references spread through it as the bound
            // lets through.
            const auto references = (size_t) (StateLimits::maxReferenceCopyCost / (fill + 4096));
            const auto run = std::string (fill / references - 5, 'a');
            return withInserted (host, " junk=\"" + repeated (run + "&amp;", fill) + "\"");
        }

        case countBounds:
        {
            // As many elements and attributes as the bounds allow, with distinct names.
            std::string elements;
            int attribute = 0;

            for (int element = 0; element < StateLimits::maxNodes - 20; ++element)
            {
                const auto count = juce::jmin (StateLimits::maxPropertiesOnANode, StateLimits::maxProperties - 64 - attribute);
                elements += "<E" + std::to_string (element) + distinctAttributes (attribute, count) + "/>";
                attribute += count;
            }

            return withInserted (host, {}, elements);
        }

        case entitiesInText:
            return withInserted (host, {}, "<T>" + repeated ("&amp;", fill) + "</T>");

        // A current preset recorded by a path far longer than any the system takes, in the two
        // shapes that JUCE's clean-up of a path takes longest over.
        case recordedDotSlashes:
            return withInserted (host, {}, "<Curr_Preset Curr_File=\"/" + repeated ("./", fill) + "x.zubo\" Curr_Cat=\"Drums\"/>");

        case recordedSlashes:
            return withInserted (host, {}, "<Curr_Preset Curr_File=\"" + repeated ("/", fill) + "x.zubo\" Curr_Cat=\"Drums\"/>");
    }

    return {};
}

const char* const shapeNames[] = { "1 MiB plain", "1 MiB references", "1 MiB entities", "1 MiB attributes",
                                   "largest accepted: longest path", "largest accepted: references",
                                   "largest accepted: elements and attributes", "largest accepted: entities in text",
                                   "1 MiB recorded path of ./", "1 MiB recorded path of /" };
} // namespace

// The time of one setStateInformation; accepted is 1 when the state was read, 0 when refused.
void stateRead (benchmark::State& state)
{
    const TemporaryDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juceInit;

    HostStandIn host;
    const auto shape = (Shape) state.range (0);
    const auto blob = makeState (host, shape);
    state.SetLabel (shapeNames[shape]);

    for (auto _ : state)
        host.setState (blob);

    state.counters["bytes"] = (double) blob.getSize();
    state.counters["accepted"] = TemplateEffectAudioProcessor::parseStateBlob (blob.getData(), (int) blob.getSize()) != nullptr ? 1.0 : 0.0;
}

BENCHMARK (stateRead)->DenseRange (plain, recordedSlashes)->Unit (benchmark::kMillisecond);
