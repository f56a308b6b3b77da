// quma-bundle-host: loads a built plug-in bundle (VST3 or LV2) through JUCE's plug-in hosting,
// as a DAW would, and checks what a host relies on: the parameters, clean audio from every
// block, state that survives a save and restore byte for byte, and (when an X display is there)
// an editor window that opens, resizes and closes.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

#include <lilv/lilv.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "quma-bundle-host: " << message << "\n";
    return 1;
}

//==============================================================================
// JUCE's LV2 hosting finds plug-ins by URI among all the bundles of the folders it searches
// (~/.lv2, /usr/lib/lv2, ... and the given bundle's folder), so which plug-ins a bundle holds, and
// whether a host really loads them from that bundle, is read here with lilv, the library JUCE's
// LV2 hosting is built on.
using LilvWorldPtr = std::unique_ptr<LilvWorld, decltype (&lilv_world_free)>;
using LilvNodePtr = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;

juce::File bundleFolderOf (const LilvPlugin* plugin)
{
    std::unique_ptr<char, decltype (&lilv_free)> path (
        lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr), &lilv_free);
    return path != nullptr ? juce::File (juce::CharPointer_UTF8 (path.get())) : juce::File();
}

/** The URIs of the plug-ins that an LV2 bundle describes, read from that bundle alone. */
juce::StringArray pluginUrisIn (const juce::File& bundle)
{
    LilvWorldPtr world (lilv_world_new(), &lilv_world_free);
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    LilvNodePtr bundleUri (lilv_new_file_uri (world.get(), nullptr, folder.toRawUTF8()), &lilv_node_free);
    lilv_world_load_bundle (world.get(), bundleUri.get());

    juce::StringArray uris;
    const auto* plugins = lilv_world_get_all_plugins (world.get());

    LILV_FOREACH (plugins, i, plugins)
        uris.add (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i))));

    return uris;
}

/** The bundle from which a host that searches these folders, in this order, loads the plug-in
    with this URI: where two bundles describe the same URI, the first one found, unless a later
    one declares a newer version. */
juce::File bundleThatProvides (const juce::String& uri, const juce::StringArray& searchPaths)
{
    LilvWorldPtr world (lilv_world_new(), &lilv_world_free);

    for (const auto& path : searchPaths)
    {
        LilvNodePtr value (lilv_new_string (world.get(), path.toRawUTF8()), &lilv_node_free);
        lilv_world_set_option (world.get(), LILV_OPTION_LV2_PATH, value.get());
        lilv_world_load_all (world.get());
    }

    LilvNodePtr node (lilv_new_uri (world.get(), uri.toRawUTF8()), &lilv_node_free);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), node.get());
    return plugin != nullptr ? bundleFolderOf (plugin) : juce::File();
}

/** Adds the LV2 plug-ins of the given bundle, as the format describes them, to found. Returns
    why not when a host would load one of them from another bundle, else an empty text. */
juce::String findLV2Plugins (juce::AudioPluginFormat& format, const juce::File& bundle,
                             juce::OwnedArray<juce::PluginDescription>& found)
{
    const auto folder = bundle.getParentDirectory().getFullPathName();
    const juce::StringArray searchedInOrder { format.getDefaultLocationsToSearch().toStringWithSeparator (":"), folder };
    format.searchPathsForPlugins (juce::FileSearchPath (folder), false, false);

    for (const auto& uri : pluginUrisIn (bundle))
    {
        const auto provider = bundleThatProvides (uri, searchedInOrder);

        if (provider == juce::File())
            return "<" + uri + "> of " + bundle.getFullPathName() + " is not found where LV2 hosts look for it ("
                 + searchedInOrder.joinIntoString (":") + ")";

        if (provider != bundle)
            return "<" + uri + "> of " + bundle.getFullPathName() + " is also in " + provider.getFullPathName()
                 + ", which LV2 hosts load in its place; remove that copy to test this bundle";

        format.findAllTypesForFile (found, uri);
    }

    return {};
}

/** The first plug-in of the given bundle, or null with the reason in whyNot. */
std::unique_ptr<juce::PluginDescription> findPlugin (juce::AudioPluginFormatManager& formats, const juce::File& bundle,
                                                     juce::String& whyNot)
{
    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;

        if (format->getName() == "LV2")
        {
            if (bundle.getFileExtension() != ".lv2")
                continue;

            whyNot = findLV2Plugins (*format, bundle, found);

            if (whyNot.isNotEmpty())
                return {};
        }
        else if (format->fileMightContainThisPluginType (bundle.getFullPathName()))
        {
            format->findAllTypesForFile (found, bundle.getFullPathName());
        }

        if (! found.isEmpty())
            return std::make_unique<juce::PluginDescription> (*found.getFirst());
    }

    whyNot = "no plug-in found in " + bundle.getFullPathName();
    return {};
}

bool processAndCheck (juce::AudioPluginInstance& plugin, int numBlocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    long phase = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.02 * (double) (phase + i)));

        phase += blockSize;
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
    }

    return buffer.getMagnitude (0, 0, blockSize) > 0.0f;
}

void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Opens the plug-in's editor in a window on the desktop, as a DAW does, asks for a bigger size,
    then closes it. Returns an error text, or an empty one when all went well. */
juce::String openResizeAndCloseEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
        return "the plug-in has no editor";

    const auto opened = editor->getBounds();
    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    runMessageLoop (1000);

    if (opened.isEmpty())
        return "the editor opened with no size";

    editor->setSize (opened.getWidth() * 5 / 4, opened.getHeight() * 5 / 4);
    runMessageLoop (1000);
    const auto resized = editor->getBounds();

    std::cout << "editor " << opened.getWidth() << " x " << opened.getHeight() << ", resized to "
              << resized.getWidth() << " x " << resized.getHeight() << "\n";

    if (resized.getHeight() <= opened.getHeight())
        return "the editor did not grow";

    editor.reset();
    runMessageLoop (200);
    return plugin.getActiveEditor() == nullptr ? juce::String() : "the editor did not close";
}
}

#if JUCE_LINUX
// Like any host, this one answers X protocol errors itself. Without it Xlib's default handler
// ends the process at the first one, for instance when JUCE asks for a window-manager property
// on a bare X server that has no window manager.
static int reportXError (Display* display, XErrorEvent* event)
{
    char text[128] {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::cerr << "quma-bundle-host: X error (ignored): " << text << "\n";
    return 0;
}
#endif

int main (int argc, char** argv)
{
   #if JUCE_LINUX
    XSetErrorHandler (reportXError);
   #endif
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc != 2)
        return fail ("usage: quma-bundle-host PATH-TO-BUNDLE (.vst3 or .lv2)");

    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! bundle.exists())
        return fail ("no such bundle: " + bundle.getFullPathName());

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::String whyNot;
    const auto description = findPlugin (formats, bundle, whyNot);

    if (description == nullptr)
        return fail (whyNot);

    juce::String error;
    auto plugin = formats.createPluginInstance (*description, 48000.0, 512, error);
    auto second = formats.createPluginInstance (*description, 48000.0, 512, error);

    if (plugin == nullptr || second == nullptr)
        return fail ("cannot load " + description->name + ": " + error);

    std::cout << description->pluginFormatName << " " << description->name << " by "
              << description->manufacturerName << " (" << description->fileOrIdentifier << ")\n";

    const auto& parameters = plugin->getParameters();
    std::cout << parameters.size() << " parameters";
    for (auto* p : parameters)
        std::cout << (p == parameters.getFirst() ? ": " : ", ") << p->getName (64);
    std::cout << "\n";

    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);
    std::cout << "channels in/out: " << plugin->getTotalNumInputChannels() << "/" << plugin->getTotalNumOutputChannels()
              << ", latency " << plugin->getLatencySamples() << "\n";

    if (plugin->getTotalNumOutputChannels() != 2)
        return fail ("the main buses are not active");

    if (! processAndCheck (*plugin, 100, 512))
        return fail ("the audio output is silent or not finite");

    // Change a few parameters the way automation does, then move the state to a second instance.
    // (Values at the ends of the range are legal for every parameter, stepped or not.)
    for (int i = 0; i < parameters.size(); i += 3)
        parameters[i]->setValueNotifyingHost (parameters[i]->getValue() < 0.5f ? 1.0f : 0.0f);

    processAndCheck (*plugin, 2, 512); // LV2 control ports reach the plug-in while it runs

    juce::MemoryBlock state, restored;
    plugin->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    second->getStateInformation (restored);

    if (state != restored)
        return fail ("state restored into a new instance does not save back the same");

    // LV2 reports the restored values to the host while it runs.
    second->enableAllBuses();
    second->prepareToPlay (48000.0, 512);
    processAndCheck (*second, 2, 512);

    // The LV2 wrapper adds a "Bypass" control (the host's enable switch, mirroring "Host Bypass");
    // the plug-in state does not feed it back to the host, so only the plug-in's own parameters
    // are compared.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) != "Bypass" && std::abs (parameters[i]->getValue() - second->getParameters()[i]->getValue()) > 1e-4f)
            return fail ("parameter " + parameters[i]->getName (64) + " did not survive the state round trip ("
                         + juce::String (parameters[i]->getValue()) + " saved, "
                         + juce::String (second->getParameters()[i]->getValue()) + " restored)");

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
    {
        const auto editorError = openResizeAndCloseEditor (*plugin);

        if (editorError.isNotEmpty())
            return fail (editorError);
    }

    plugin->releaseResources();
    std::cout << "state " << state.getSize() << " bytes, round trip exact; OK\n";
    return 0;
}
