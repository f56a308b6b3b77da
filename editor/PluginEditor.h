#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include "PluginProcessor.h"
#include "TemplateEditorComponent.h"
#include "ZUBOResizeCorner.h"

/** Clears the frame to opaque black before the framework paints the component tree over it. */
class MyGLRenderer : public juce::OpenGLRenderer
{
public:
    ~MyGLRenderer() override = default;
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override;
    void openGLContextClosing() override {}

    /** Frames rendered so far with a current context (render thread writes, anyone reads). */
    std::atomic<int> framesRendered { 0 };
};

/**
    The plug-in window. It holds the main view, laid out at 520 x 644 and scaled as a whole, and
    the resize corner above it. The window size is the base size times a scale of 0.75..1.5 at a
    fixed aspect ratio; the scale lives in the parameter state under SCALE_ID, so it travels with
    projects and presets. Every 33 ms the main view is refreshed from the processor.

    Painting goes through an OpenGL context where a graphics card draws (see canUseOpenGL());
    otherwise the framework's software renderer paints the window.
*/
class TemplateEffectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           public juce::Timer,
                                           public juce::ValueTree::Listener
{
public:
    explicit TemplateEffectAudioProcessorEditor (TemplateEffectAudioProcessor&);
    ~TemplateEffectAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component& control) override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    static const juce::Identifier SCALE_ID;

    /** True when the window paints through an OpenGL context: a primary display exists, the X
        display offers GLX (without it JUCE's render thread would crash) and its renderer is not
        a software rasterizer, unless QUMA_FORCE_OPENGL asks for OpenGL anyway (see OpenGLChoice).
        Otherwise, and when the driver does not answer the renderer check in time, the window
        paints in software. Decided once per process. */
    static bool canUseOpenGL();

    /** Whether this window paints through OpenGL (the context is attached), and how many frames
        the OpenGL renderer has drawn since. */
    bool isOpenGLAttached() const { return openGLContext.isAttached(); }
    int getOpenGLFrameCount() const { return glRenderer.framesRendered.load(); }

    TemplateEditorComponent& getMainView() { return editorComponent; }
    ZUBOResizeCorner& getResizeCorner() { return resizeCorner; }

private:
    static float clampScale (float scale);
    void setSizeForScale (float scale);
    /** Stores the scale of the current height, clamped, in the state (at the next refresh, or
        when the window closes, while another thread holds the state); returns it. */
    float storeScale();

    MyGLRenderer glRenderer;
    juce::OpenGLContext openGLContext;
    TemplateEffectAudioProcessor& audioProcessor;
    int baseWidth = 520;
    int baseHeight = 644;
    TemplateEditorComponent editorComponent;
    ZUBOResizeCorner resizeCorner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplateEffectAudioProcessorEditor)
};
