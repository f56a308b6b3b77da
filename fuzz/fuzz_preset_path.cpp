// Preset files under any names: the input names a folder and a file in it (split at its first
// '/'; NUL bytes left out, each name cut to 255 bytes). A preset written there is loaded by that
// path, as from the command line or a desktop dialog, and the state taken afterwards must give
// another instance the same parameters and the same recorded path.
#include "FuzzProcessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace
{
struct TwoInstances : FuzzEnvironment
{
    TwoInstances()
    {
        prepareForFuzzing (loading);
        prepareForFuzzing (restoring);
        restoringBefore = stateOf (restoring);

        setParameter (loading, "attackId", 140.0f);
        preset = stateOf (loading);
        ::mkdir (base.c_str(), 0755);
    }

    static juce::MemoryBlock stateOf (TemplateEffectAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    static void setParameter (TemplateEffectAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameterManager.apvts->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    static juce::var recordedPath (TemplateEffectAudioProcessor& processor)
    {
        return processor.parameterManager.apvts->state.getChildWithName (PresetManager::CurrPresetTreeId)
                   .getProperty (PresetManager::CurrPresetFileId);
    }

    TemplateEffectAudioProcessor loading, restoring;
    juce::MemoryBlock preset, restoringBefore;
    const std::string base = dataFolder.folder.getChildFile ("by path").getFullPathName().toStdString();
};

std::string nameFrom (std::string bytes)
{
    bytes.erase (std::remove (bytes.begin(), bytes.end(), '\0'), bytes.end());
    bytes.resize (std::min<size_t> (bytes.size(), 255));
    return bytes.empty() || bytes == "." || bytes == ".." ? bytes + "_" : bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TwoInstances instances;
    const std::string input (reinterpret_cast<const char*> (data), size);
    const auto slash = std::min (input.find ('/'), input.size());
    const auto folder = instances.base + "/" + nameFrom (input.substr (0, slash));
    const auto path = folder + "/" + nameFrom (input.substr (std::min (slash + 1, input.size())));

    if (::mkdir (folder.c_str(), 0755) != 0)
        return 0;

    if (const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); fd >= 0)
    {
        const auto written = ::write (fd, instances.preset.getData(), instances.preset.getSize());
        ::close (fd);

        if (written == (ssize_t) instances.preset.getSize())
        {
            auto& loading = instances.loading;
            auto& restoring = instances.restoring;
            auto& presets = *loading.presetManager;

            // The path as JUCE makes it of the bytes: it may name another file, or none.
            const juce::File file (juce::String (juce::CharPointer_UTF8 (path.c_str())));
            TwoInstances::setParameter (loading, "attackId", 50.0f);

            if (file.existsAsFile())
                presets.loadPreset ({ file, presets.getCatFromLocation (file) });

            const auto state = TwoInstances::stateOf (loading);
            restoring.setStateInformation (instances.restoringBefore.getData(), (int) instances.restoringBefore.getSize());
            restoring.setStateInformation (state.getData(), (int) state.getSize());

            for (const auto& [id, record] : loading.parameterManager.params)
                if (loading.parameterManager.apvts->getRawParameterValue (id)->load()
                    != restoring.parameterManager.apvts->getRawParameterValue (id)->load())
                    std::abort();

            if (TwoInstances::recordedPath (loading) != TwoInstances::recordedPath (restoring))
                std::abort();
        }
    }

    ::unlink (path.c_str());
    ::rmdir (folder.c_str());
    return 0;
}
