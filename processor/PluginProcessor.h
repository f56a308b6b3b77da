#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "AudioDevEffect.h"
#include "MeterSnapshot.h"
#include "ParameterManager.h"
#include "Preferences.h"
#include "PresetManager.h"
#include "StateLock.h"

#include <optional>

/**
    The plug-in's host-facing processor and the hub that owns everything else: the compressor
    engine, the parameter records and their manager, the oversampler, the preset scanner thread,
    the preset manager and the preferences. Everything is public: the editor, the controls and
    the preset classes reach the parts through it.
*/
class TemplateEffectAudioProcessor : public juce::AudioProcessor
{
public:
    /** Keeps its settings and presets below the data folder that PlatformPaths finds. */
    TemplateEffectAudioProcessor();

    /** Keeps its settings and presets below the given data folder. With none (juce::File(), a
        machine without a usable home folder), presets and the stored default are off: the
        settings live in memory, there is no preset library, and nothing is written for them. */
    explicit TemplateEffectAudioProcessor (const juce::File& dataFolder);

    ~TemplateEffectAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Applies the stored default state (if there is one) to the live state; scale 0.93. */
    void loadFromDefault();

    /** Replaces the stored default state with a copy of the current state and writes the
        settings file; the result says why when the file could not be written (the new default
        then lives in memory only). Message thread. */
    juce::Result saveAsDefault();

    /** Replaces the state from the bytes of a preset file, keeping the window scale, the
        help-text switch and the oversampling setting. Message thread. */
    void presetLoadCallback (const void* data, int sizeInBytes);

    /** presetLoadCallback() in two steps: parses the bytes at once, without the state lock, and
        gives back the step that replaces the state, which takes the lock; an empty function for
        bytes that are no state of this plug-in. */
    std::function<void()> preparePresetLoad (const void* data, int sizeInBytes);

    /** The XML of a state blob (host chunk or preset file) that this plug-in accepts: magic,
        a positive length, at most StateLimits::maxTextBytes of valid UTF-8 text that is
        well-formed XML within the bounds of StateLimits (see XmlPreflight), root tag "QUMA_2" in
        any letter case. Null for anything else, found in time linear in the text's size. */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

    /** The stored default state in the settings tree, or an invalid tree. Takes the settings'
        read lock for the look-up only. */
    juce::ValueTree findStoredDefaultState();

    //==============================================================================
    // The parameter state tree, each access under the state lock (see StateLock for the rule).
    // Everything outside the processor and the preset manager reaches the tree through these.

    /** A property of the state tree; waits for the state lock. */
    juce::var getStateProperty (const juce::Identifier& key, const juce::var& fallback = {}) const;
    void setStateProperty (const juce::Identifier& key, const juce::var& value);

    /** The same two for code that must never wait: nothing, or false, while another thread
        holds the state. */
    std::optional<juce::var> getStatePropertyIfFree (const juce::Identifier& key, const juce::var& fallback = {}) const;
    bool setStatePropertyIfFree (const juce::Identifier& key, const juce::var& value);

    /** Holds the state lock while it lives and hands out the tree, for what the calls above do
        not cover (joining or leaving the tree's listeners). */
    class ScopedStateAccess
    {
    public:
        explicit ScopedStateAccess (TemplateEffectAudioProcessor& p)
            : locked (p.stateLock), state (p.parameterManager.apvts->state) {}

        juce::ValueTree& tree() noexcept { return state; }

    private:
        const StateLock::ScopedLockType locked;
        juce::ValueTree& state;

        JUCE_DECLARE_NON_COPYABLE (ScopedStateAccess)
    };

    //==============================================================================
    AudioDevEffect effect;
    MeterSnapshot meters; // the engine's meter values for the editor, published after every block
    bool bypassed = false;
    bool hostBypassed = false;

    ParameterManager parameterManager;

    ParameterManager::ParamData minMaxParam, dryWetParam, bypassParam, hostBypassParam, oversampleParam,
        ratioParam, harmonicParam, attackParam, releaseParam, curveParam, tiltParam, loPreserveParam,
        hiPreserveParam, outputParam, autogainParam, soloParam;
    juce::String helpID { "helpID" };
    ParameterManager::ParamData transientBoostParam;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    double lastSampleRate = 44100.0;
    int lastBlockSize = 512; // of the last prepare; a longer block goes through in pieces of this size

    /** Held by everyone who reads or changes the parameter state tree (see StateLock for the
        rule): a host may save or restore the state on a thread of its own while the editor and
        the preset manager read and write the tree on the message thread. Never taken on the
        audio thread. Declared before the preset manager, which uses it until it is gone. */
    StateLock stateLock;

    /** Holds the settings file and the preset library; juce::File() when there is none. */
    const juce::File dataFolder;

    juce::TimeSliceThread presetScannerThread { "Preset Scanner Thread" };
    std::unique_ptr<PresetManager> presetManager;
    Preferences preferences;
    juce::String stateType { "QUMA_2" };

private:
    static BusesProperties makeBusesProperties();
    void configureParameters();

    /** What the plug-in keeps of a state from outside: the entries it knows (see KnownState). */
    juce::ValueTree knownStateOf (const juce::ValueTree& state) const;

    /** The second step of a preset load: replaces the state with the loaded one (when the bytes
        gave one), keeping the window scale, the help-text switch and the oversampling setting. */
    void putPresetInPlace (const juce::ValueTree& loaded);

    /** Builds a new oversampler for the processor's output channels with the given factor
        exponent (0, 1, 2 for one, two, four times; anything else is taken as the nearest of
        these); the caller prepares it. */
    void replaceOversampler (int factorExponent);
    static constexpr int maxOversamplingExponent = 2;
    bool oversamplerFitsLayout() const;

    /** The most samples the oversampler takes at once: the prepared block size, at least 1. */
    int pieceSize() const;

    /** Up, the engine's oversampled stage, down and its base-rate stage, over at most
        pieceSize() samples. */
    void processPiece (juce::dsp::AudioBlock<float> block);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplateEffectAudioProcessor)
};
