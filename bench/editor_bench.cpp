// The editor's cost per 33 ms tick, painted by JUCE's software renderer into an image the size of
// the window: a steady tick (the refresh, then only the area that the two graphs dirty), and a
// whole frame (the refresh, then every pixel of the window). The time column is ms per frame.
#include "HostStandIn.h"
#include "PluginEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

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
}

// Arguments: the window scale in percent (100 = 520 x 644, 150 = 780 x 966), and for a whole frame
// whether the tweak panel is open (its nine animated knobs drawn too). Targets on one core at
// scale 1.0: a steady tick within 3 ms, a whole frame within 8 ms.
BENCHMARK (steadyRefresh)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (fullFrame)->Args ({ 100, 0 })->Args ({ 150, 0 })->Args ({ 100, 1 })->Args ({ 150, 1 })
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
