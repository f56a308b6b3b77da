#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

/** A fresh plug-in instance on a fresh machine, and its editor opened on demand the way a host
    opens it (through createEditorIfNeeded). No window on the desktop: layout, state and texts
    only. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::clearDataFolder();
        processor = std::make_unique<TemplateEffectAudioProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    TemplateEffectAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<TemplateEffectAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    TemplateEditorComponent& view() { return editor->getMainView(); }

    juce::ValueTree state() { return processor->parameterManager.apvts->state; }

    void setParameter (const juce::String& id, float value) { processor->parameterManager.setRawValue (id, value); }

    std::unique_ptr<TemplateEffectAudioProcessor> processor;
    std::unique_ptr<TemplateEffectAudioProcessorEditor> editor;
};
