// The editor's cost per 33 ms tick, painted by JUCE's software renderer into an image the size of
// the window: a steady tick (the refresh, then only the area that the two graphs dirty), and a
// whole frame (the refresh, then every pixel of the window). The time column is ms per frame.
// Also the worst single refresh while a host thread restores a project.
#include "HostStandIn.h"
#include "PlatformPaths.h"
#include "PluginEditor.h"
#include "TemporaryDataFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
/** A plug-in that has processed some signal, so the meters and graphs have something to show,
    with its editor open at the given scale. */
struct OpenEditor
{
    explicit OpenEditor (float scale, bool tweakPanelOpen = false)
    {
        host.prepare (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < 100; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.7f * (float) std::sin (0.03 * (block * 512 + i)));

            host.processBlock (buffer);
        }

        auto& processor = dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());
        processor.parameterManager.apvts->state.setProperty (TemplateEffectAudioProcessorEditor::SCALE_ID,
                                                             (double) scale, nullptr);
        processor.parameterManager.apvts->state.setProperty ("adv_panel", tweakPanelOpen, nullptr);
        editor.reset (dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                             juce::SoftwareImageType());
    }

    ~OpenEditor() { editor.reset(); }

    /** Paints the window's components into the image, within the given window area. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    juce::Rectangle<int> graphArea()
    {
        auto& view = editor->getMainView();
        return view.gradientGraph.getBounds().getUnion (view.gainReductionGraph.getBounds())
            .transformedBy (view.getTransform());
    }

    HostStandIn host;
    std::unique_ptr<TemplateEffectAudioProcessorEditor> editor;
    juce::Image image;
};

void steadyRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    OpenEditor open ((float) state.range (0) / 100.0f);
    const auto area = open.graphArea();

    for (auto _ : state)
    {
        open.editor->getMainView().updateGUI();
        open.paint (area);
    }
}

void fullFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    OpenEditor open ((float) state.range (0) / 100.0f, state.range (1) != 0);
    const auto area = open.editor->getLocalBounds();

    for (auto _ : state)
    {
        open.editor->getMainView().updateGUI();
        open.paint (area);
    }
}

// The worst single refresh of the open editor while a host thread restores a project ten times.
// The project records a current preset, so that every restore makes the preset manager adopt it
// again (and look through the preset folder). Arguments: the number of presets, spread over 20
// category folders; whether the host restores the editor's own instance (1) or, for comparison,
// another instance (0), which loads the machine the same way but shares nothing with the editor.
// The time column is the worst refresh of a round of ten restores in ms, averaged over the
// rounds; worst_ms is the worst of all rounds (goal: within 5 ms for the editor's own instance).
void refreshWhileHostRestores (benchmark::State& state)
{
    const TemporaryDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto numPresets = (int) state.range (0);
    const auto folder = PlatformPaths::getPresetFolder();
    juce::File current;

    {
        HostStandIn writer;
        const auto blob = writer.getState();

        for (int i = 0; i < numPresets; ++i)
        {
            current = folder.getChildFile ("Category " + juce::String (i % 20) + "/Preset " + juce::String (i) + ".zubo");
            current.getParentDirectory().createDirectory();
            current.replaceWithData (blob.getData(), blob.getSize());
        }
    }

    OpenEditor open (1.0f);
    HostStandIn another;
    auto& processor = dynamic_cast<TemplateEffectAudioProcessor&> (state.range (1) != 0 ? open.host.getProcessor()
                                                                                         : another.getProcessor());
    processor.presetManager->loadPreset ({ current, processor.presetManager->getCatFromLocation (current) });
    juce::MemoryBlock project;
    processor.getStateInformation (project);
    auto& view = open.editor->getMainView();
    double worstOfAll = 0.0, refreshes = 0.0, restoreSeconds = 0.0;

    for (auto _ : state)
    {
        std::atomic<bool> restoring { true };
        std::thread hostThread ([&]
        {
            const auto start = std::chrono::steady_clock::now();

            for (int i = 0; i < 10; ++i)
                processor.setStateInformation (project.getData(), (int) project.getSize());

            restoreSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / 10.0;
            restoring = false;
        });

        double worst = 0.0;

        // Every millisecond: often enough to run into any wait, while the thread spends so little
        // of its time inside a refresh that the machine's scheduling hardly lands in one.
        for (auto tick = std::chrono::steady_clock::now(); restoring; tick += std::chrono::milliseconds (1))
        {
            std::this_thread::sleep_until (tick);
            const auto start = std::chrono::steady_clock::now();
            view.updateGUI();
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            refreshes += 1.0;
        }

        hostThread.join();
        state.SetIterationTime (worst);
        worstOfAll = std::max (worstOfAll, worst);

        // Whatever the restores posted to the message thread is delivered before the next round.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    state.counters["worst_ms"] = worstOfAll * 1000.0;
    state.counters["refreshes"] = benchmark::Counter (refreshes, benchmark::Counter::kAvgIterations);
    state.counters["restore_ms"] = benchmark::Counter (restoreSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}
}

// Arguments: the window scale in percent (100 = 520 x 644, 150 = 780 x 966), and for a whole frame
// whether the tweak panel is open (its nine animated knobs drawn too). Targets on one core at
// scale 1.0: a steady tick within 3 ms, a whole frame within 8 ms.
BENCHMARK (steadyRefresh)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (fullFrame)->Args ({ 100, 0 })->Args ({ 150, 0 })->Args ({ 100, 1 })->Args ({ 150, 1 })
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (refreshWhileHostRestores)->Args ({ 4000, 1 })->Args ({ 4000, 0 })->Iterations (10)
    ->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
