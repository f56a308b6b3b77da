// Shared by the control tests: a real processor, synthetic mouse events delivered to real
// components, headless painting, and a probe that sees every repaint request of a component.
#pragma once

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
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

/** Builds mouse events for one component as a pointer at `position` (component coordinates)
    would produce them; `downAt` is where the current press began. */
struct Pointer
{
    juce::Component& target;

    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1,
                         std::optional<juce::Point<float>> downAt = std::nullopt) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downAt.value_or (position), now, clicks,
                                 downAt.has_value() && *downAt != position);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        downPosition = p;
        target.mouseDown (at (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }

    void drag (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        target.mouseDrag (at (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1, downPosition));
    }

    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        target.mouseUp (at (p, mods, 1, downPosition));
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }

    juce::Point<float> downPosition {};
};

/** Paints a component (and its children) into a transparent ARGB image at scale 1. */
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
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
