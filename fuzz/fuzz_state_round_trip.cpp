// Whatever the plug-in accepts, it reads back once it has written it. Any bytes go in as a host's
// chunk, as a preset file and as the settings file (started from, and reset to); wherever they
// are accepted, what the plug-in writes afterwards (a host's chunk, a preset, the stored default)
// is read by another instance, which must then have the same parameters, the same editor entries
// and the same record of the current preset. Aborts otherwise.
#include "FuzzProcessor.h"
#include "PlatformPaths.h"

#include <cstring>
#include <vector>

namespace
{
/** What a state means to the plug-in: every parameter's value and the entries of its tree that the
    editor and the preset manager read. */
struct Settings
{
    std::vector<float> parameters;
    juce::StringArray entries;

    bool operator== (const Settings& other) const { return parameters == other.parameters && entries == other.entries; }
    bool operator!= (const Settings& other) const { return ! operator== (other); }
};

enum class Compare
{
    everything,
    withoutScale,           // a new instance starts from the stored default at its own scale
    parametersButOversampling // a preset load keeps the window's entries and the oversampling
};

juce::String entryOf (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return key.toString() + (tree.hasProperty (key) ? "=" + tree[key].toString() : " absent");
}

Settings settingsOf (TemplateEffectAudioProcessor& processor, Compare compare)
{
    Settings settings;

    for (const auto& [id, record] : processor.parameterManager.params)
        if (compare != Compare::parametersButOversampling || id != "oversampleId")
            settings.parameters.push_back (processor.parameterManager.apvts->getRawParameterValue (id)->load());

    if (compare == Compare::parametersButOversampling)
        return settings;

    TemplateEffectAudioProcessor::ScopedStateAccess access (processor);
    const auto& state = access.tree();

    for (const auto* key : { "scale_fac_id", "adv_panel", "helpID" })
        if (compare == Compare::everything || juce::String (key) != "scale_fac_id")
            settings.entries.add (entryOf (state, key));

    if (const auto record = state.getChildWithName (PresetManager::CurrPresetTreeId); record.isValid())
        settings.entries.add ("record " + entryOf (record, PresetManager::CurrPresetFileId) + " "
                              + entryOf (record, PresetManager::CurrPresetCatId));
    else
        settings.entries.add ("no record");

    return settings;
}

void expectSame (TemplateEffectAudioProcessor& written, TemplateEffectAudioProcessor& read, Compare compare)
{
    if (settingsOf (read, compare) != settingsOf (written, compare))
        std::abort();
}

/** The host's chunk of the first instance restores the same settings in the second. */
void expectChunkReadsBack (TemplateEffectAudioProcessor& from, TemplateEffectAudioProcessor& to)
{
    juce::MemoryBlock chunk;
    from.getStateInformation (chunk);

    if (! isAcceptedBlob (static_cast<const uint8_t*> (chunk.getData()), chunk.getSize()))
        std::abort();

    to.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (from, to, Compare::everything);
}

struct RoundTrip : FuzzEnvironment
{
    RoundTrip()
    {
        prepareForFuzzing (first);
        prepareForFuzzing (second);
        first.getStateInformation (start);
    }

    /** Both instances back at the same state, so that each input is tried alike. */
    void startAgain()
    {
        first.setStateInformation (start.getData(), (int) start.getSize());
        second.setStateInformation (start.getData(), (int) start.getSize());
    }

    TemplateEffectAudioProcessor first, second;
    juce::MemoryBlock start;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static RoundTrip roundTrip;
    auto& first = roundTrip.first;
    auto& second = roundTrip.second;
    const auto sizeInBytes = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());

    // A host's chunk.
    roundTrip.startAgain();
    first.setStateInformation (data, sizeInBytes);

    if (isAcceptedBlob (data, size))
        expectChunkReadsBack (first, second);

    // A preset file: loaded, then a host's chunk, and a preset saved and loaded by the other.
    static const auto loaded = first.presetManager->presetFolder.getChildFile ("User/Fuzzed.zubo");
    static const auto saved = first.presetManager->presetFolder.getChildFile ("User/Saved.zubo");
    roundTrip.startAgain();

    if (size > 0 && loaded.replaceWithData (data, size) && first.presetManager->loadFromFile ({ loaded, PresetManager::UserCat }).wasOk())
    {
        expectChunkReadsBack (first, second);

        if (first.presetManager->savePreset (saved).failed() || second.presetManager->loadFromFile ({ saved, PresetManager::UserCat }).failed())
            std::abort();

        expectSame (first, second, Compare::parametersButOversampling);
    }

    // The settings file: an instance starts from the stored default that it holds, if it reads
    // one, and saves its state as the default, which the next instance starts from. (Only bytes
    // that start as a settings tree does: any others make a first run, every time alike.)
    static const char settingsType[] = "preferences";
    const auto settingsFile = PlatformPaths::getSettingsFile();

    if (size >= sizeof (settingsType) && std::memcmp (data, settingsType, sizeof (settingsType)) == 0
        && settingsFile.replaceWithData (data, size))
    {
        roundTrip.startAgain();
        TemplateEffectAudioProcessor fromSettings;
        expectChunkReadsBack (fromSettings, second);

        // The reset action, with every parameter moved away from where it starts.
        for (auto* parameter : fromSettings.getParameters())
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);

        fromSettings.loadFromDefault();
        expectChunkReadsBack (fromSettings, second);

        if (fromSettings.saveAsDefault().failed())
            std::abort();

        TemplateEffectAudioProcessor next;
        expectSame (fromSettings, next, Compare::withoutScale);
    }

    return 0;
}
