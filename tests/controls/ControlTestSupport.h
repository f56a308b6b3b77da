// Shared by the control tests: a real processor, a probe that sees every repaint request of a
// component, and a counter of change gestures. (Mouse events and headless painting come from
// SyntheticMouse.h and PaintedImages.h, shared by all tests.)
#pragma once

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ControlTests
{
/** A fresh processor on a fresh machine (empty settings and preset folders). */
inline std::unique_ptr<TemplateEffectAudioProcessor> makeProcessor()
{
    TestSupport::clearDataFolder();
    return std::make_unique<TemplateEffectAudioProcessor>();
}

inline float raw (TemplateEffectAudioProcessor& p, const juce::String& id)
{
    return p.parameterManager.apvts->getRawParameterValue (id)->load();
}

/** Installed as a component's cached image, it sees every repaint request of the component
    without a window. The component owns it: install() hands it over and returns it. */
struct RepaintProbe : juce::CachedComponentImage
{
    static RepaintProbe& install (juce::Component& c)
    {
        auto* probe = new RepaintProbe (c);
        c.setCachedComponentImage (probe);
        return *probe;
    }

    explicit RepaintProbe (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override           { component.paint (g); }
    bool invalidateAll() override                     { note(); return true; }
    bool invalidate (const juce::Rectangle<int>&) override { note(); return true; }
    void releaseResources() override {}

    void note()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;

        ++requests;
        if (onRequest)
            onRequest();
    }

    juce::Component& component;
    std::atomic<int> requests { 0 };
    std::atomic<bool> offMessageThread { false };
    std::function<void()> onRequest;
};

/** Counts change gestures per parameter index through a parameter listener. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (std::vector<juce::AudioProcessorParameter*> watched) : parameters (std::move (watched))
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        (starting ? begins : ends).push_back (index);
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<int> begins, ends;
};
}
