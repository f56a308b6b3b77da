#include "PluginEditor.h"
#include "OpenGLChoice.h"
#include "OutsideNumbers.h"

#include <cmath>
#include <limits>

const juce::Identifier TemplateEffectAudioProcessorEditor::SCALE_ID ("scale_fac_id");

namespace
{
/** The scale entry as a number; NaN (which the clamping turns into a size within the limits)
    when the entry holds text that the number reader cannot read safely. */
float readScale (const juce::var& entry)
{
    if (entry.isString() && OutsideNumbers::hasOverlongExponent (entry.toString()))
        return std::numeric_limits<float>::quiet_NaN();

    return (float) (double) entry;
}
}

void MyGLRenderer::renderOpenGL()
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        juce::OpenGLHelpers::clear (juce::Colours::black);
        ++framesRendered;
    }
}

//==============================================================================
bool TemplateEffectAudioProcessorEditor::canUseOpenGL()
{
    static const bool usable = []
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;

       #if JUCE_LINUX || JUCE_BSD
        return OpenGLChoice::shouldUseOpenGL (OpenGLChoice::serverHasGLX(),
                                              juce::SystemStats::getEnvironmentVariable (OpenGLChoice::forceSwitchName, {}),
                                              juce::SystemStats::getEnvironmentVariable ("LIBGL_ALWAYS_SOFTWARE", {}),
                                              OpenGLChoice::readRenderer);
       #else
        return true;
       #endif
    }();

    return usable;
}

float TemplateEffectAudioProcessorEditor::clampScale (float scale)
{
    scale = juce::jmin (1.5f, scale);
    return scale < 0.75f ? 0.75f : scale;
}

void TemplateEffectAudioProcessorEditor::setSizeForScale (float scale)
{
    setSize ((int) ((float) baseWidth * scale), (int) ((float) baseHeight * scale));
}

//==============================================================================
TemplateEffectAudioProcessorEditor::TemplateEffectAudioProcessorEditor (TemplateEffectAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p),
      editorComponent (p, resizeCorner),
      resizeCorner (this, getConstrainer())
{
    addAndMakeVisible (editorComponent);
    addAndMakeVisible (resizeCorner);

    editorComponent.updateGUI();
    startTimer (33);

    const auto scale = clampScale (readScale (audioProcessor.getStateProperty (SCALE_ID, (double) 0.93f)));

    setResizable (true, false);
    setSizeForScale (scale);

    if (auto* limits = getConstrainer())
    {
        limits->setSizeLimits ((int) ((float) baseWidth * 0.75f), (int) ((float) baseHeight * 0.75f),
                                    (int) ((float) baseWidth * 1.5f), (int) ((float) baseHeight * 1.5f));
        limits->setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    }

    openGLContext.setRenderer (&glRenderer);

    if (canUseOpenGL())
        openGLContext.attachTo (*this);

    TemplateEffectAudioProcessor::ScopedStateAccess (audioProcessor).tree().addListener (this);
}

TemplateEffectAudioProcessorEditor::~TemplateEffectAudioProcessorEditor()
{
    {
        // Waits for a host that holds the state: what the window could not write meanwhile
        // would otherwise wait for a refresh that never comes.
        TemplateEffectAudioProcessor::ScopedStateAccess state (audioProcessor);
        state.tree().removeListener (this);
        editorComponent.storePendingState (state);
    }

    stopTimer();
    openGLContext.detach();
}

//==============================================================================
void TemplateEffectAudioProcessorEditor::paint (juce::Graphics&) {}

void TemplateEffectAudioProcessorEditor::resized()
{
    editorComponent.setBounds (0, 0, baseWidth, baseHeight);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto corner = width * 0.05f;

    resizeCorner.setBounds ((int) (width - corner), (int) (height - corner), (int) corner, (int) corner);

    editorComponent.setTransform (juce::AffineTransform::scale (storeScale()));
}

float TemplateEffectAudioProcessorEditor::storeScale()
{
    const auto scale = clampScale ((float) getHeight() / (float) baseHeight);
    editorComponent.writeState (SCALE_ID, (double) scale);
    return scale;
}

void TemplateEffectAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != SCALE_ID)
        return;

    // Not clamped here: the resized() that follows clamps and stores the scale again. The scale
    // is the height over 644, so a value that gives the current height is this window's own
    // (rounded) answer to a resize and leaves the size alone (following it would narrow the
    // window by a pixel: 483 x 598 would become 482 x 598); the window's scale is stored again
    // instead, as the resize would have done.
    auto scale = readScale (tree.getProperty (SCALE_ID));

    // A value from a loaded state can be anything; one that is not a number, or so large that
    // the size would not fit an int, is clamped at once (the outcome is the same, one step
    // earlier).
    if (! std::isfinite (scale) || std::abs (scale) > 100.0f)
        scale = clampScale (scale);

    if ((int) ((float) baseHeight * scale) != getHeight())
        setSizeForScale (scale);
    else
        storeScale();
}

void TemplateEffectAudioProcessorEditor::timerCallback()
{
    editorComponent.updateGUI();
}

int TemplateEffectAudioProcessorEditor::getControlParameterIndex (juce::Component& control)
{
    auto id = control.getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString();

    if (id.isEmpty())
        if (auto* parent = control.getParentComponent())
            id = parent->getProperties()[ParameterManager::COMPONENT_PARAM_ID].toString();

    if (id.isNotEmpty())
        if (auto* parameter = audioProcessor.parameterManager.apvts->getParameter (id))
            return parameter->getParameterIndex();

    return -1;
}
