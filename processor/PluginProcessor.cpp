#include "PluginProcessor.h"
#include "PlatformPaths.h"
#include "PluginEditor.h"

/** One stereo input and one stereo output. Under AAX the buses start deactivated and the
    wrapper activates them from the host's stem formats; the other wrappers do not activate
    buses themselves, so there both start active. */
juce::AudioProcessor::BusesProperties TemplateEffectAudioProcessor::makeBusesProperties()
{
    const bool activeByDefault = juce::PluginHostType::getPluginLoadedAs() != wrapperType_AAX;

    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), activeByDefault)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), activeByDefault);
}

namespace
{
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int numChannels, int factorExponent)
{
    return std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) numChannels, (size_t) factorExponent,
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
}
}

void TemplateEffectAudioProcessor::replaceOversampler (int factorExponent)
{
    // JUCE's oversampler builds one stage per step of the exponent: only one, two or four times.
    oversampling = makeOversampler (getTotalNumOutputChannels(), juce::jlimit (0, maxOversamplingExponent, factorExponent));
}

bool TemplateEffectAudioProcessor::oversamplerFitsLayout() const
{
    return oversampling->numChannels == (size_t) getTotalNumOutputChannels();
}

TemplateEffectAudioProcessor::TemplateEffectAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      preferences (PlatformPaths::getSettingsFile())
{
    configureParameters();

    for (auto* record : { &bypassParam, &hostBypassParam, &minMaxParam, &dryWetParam, &oversampleParam,
                          &ratioParam, &harmonicParam, &attackParam, &releaseParam, &curveParam, &tiltParam,
                          &loPreserveParam, &hiPreserveParam, &outputParam, &autogainParam, &soloParam,
                          &transientBoostParam })
        parameterManager.addParam (*record);

    parameterManager.apvts = std::make_unique<juce::AudioProcessorValueTreeState> (
        *this, nullptr, juce::Identifier (stateType), std::move (parameterManager.layout));
    parameterManager.attachToState();

    // A new instance starts from the stored default state; the first instance stores its own.
    if (findStoredDefaultState().isValid())
        loadFromDefault();
    else
        preferences.tree.appendChild (parameterManager.apvts->state.createCopy(), nullptr);

    oversampling = makeOversampler (2, 1);

    presetManager = std::make_unique<PresetManager> (&presetScannerThread, this, parameterManager.apvts.get(),
                                                     PlatformPaths::getPresetFolder(), ".zubo", &stateLock);
    presetManager->loadStateCallback = [this] (const void* data, int size) { return preparePresetLoad (data, size); };

    presetScannerThread.startThread (juce::Thread::Priority::normal);
}

TemplateEffectAudioProcessor::~TemplateEffectAudioProcessor()
{
    while (auto* client = presetScannerThread.getClient (0))
        presetScannerThread.removeTimeSliceClient (client);

    presetScannerThread.stopThread (1000);
}

const juce::String TemplateEffectAudioProcessor::getName() const { return "QUMA-2"; }

//==============================================================================
void TemplateEffectAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;

    // A host changes the bus layout only between a release and a new prepare: the oversampler
    // follows the new channel count at the factor it has.
    if (! oversamplerFitsLayout())
        replaceOversampler (juce::findHighestSetBit ((juce::uint32) oversampling->getOversamplingFactor()));

    oversampling->reset();
    oversampling->initProcessing ((size_t) juce::jmax (0, samplesPerBlock));
    setLatencySamples (juce::roundToInt (oversampling->getLatencyInSamples()));

    const auto factor = (double) oversampling->getOversamplingFactor();
    effect.init (factor * sampleRate);
    effect.initDownsampled (sampleRate);
}

void TemplateEffectAudioProcessor::releaseResources() {}

void TemplateEffectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    parameterManager.drainPendingChanges();

    const int numSamples = buffer.getNumSamples();

    // A block longer than any before, or a layout that changed without a new prepare (which
    // rebuilds the oversampler for it), is prepared for before it is processed.
    if (numSamples > lastBlockSize || ! oversamplerFitsLayout())
    {
        lastBlockSize = juce::jmax (lastBlockSize, numSamples);
        prepareToPlay (lastSampleRate, lastBlockSize);
    }

    // The oversampler is built for the processor's output channels; a host buffer with more
    // channels than that keeps the extra ones untouched. Every stage runs on the same channels.
    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), oversampling->numChannels);

    if (numChannels == 0 || numSamples == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), numChannels, (size_t) numSamples);

    auto oversampled = oversampling->processSamplesUp (block).getSubsetChannelBlock (0, numChannels);
    runOversampled (oversampled);
    oversampling->processSamplesDown (block);

    runBaseRate (buffer, (int) numChannels);
    meters.publish (effect);
}

/** Runs one engine stage over a block, sample by sample in double precision: both channels of a
    stereo block, or only the first one (with a right input of 0) for any other channel count. */
template <typename Stage>
static void runStage (float* left, float* right, size_t numSamples, int numChannels, Stage&& stage)
{
    if (numChannels == 2)
    {
        for (size_t i = 0; i < numSamples; ++i)
        {
            double l = left[i], r = right[i];
            stage (l, r, 2);
            left[i] = (float) l;
            right[i] = (float) r;
        }
    }
    else
    {
        for (size_t i = 0; i < numSamples; ++i)
        {
            double l = left[i], r = 0.0;
            stage (l, r, numChannels);
            left[i] = (float) l;
        }
    }
}

void TemplateEffectAudioProcessor::runOversampled (juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = (int) block.getNumChannels();

    runStage (block.getChannelPointer (0), numChannels == 2 ? block.getChannelPointer (1) : nullptr,
              block.getNumSamples(), numChannels,
              [this] (double& l, double& r, int n) { effect.process (l, r, n); });
}

void TemplateEffectAudioProcessor::runBaseRate (juce::AudioBuffer<float>& buffer, int numChannels)
{
    runStage (buffer.getWritePointer (0), numChannels == 2 ? buffer.getWritePointer (1) : nullptr,
              (size_t) buffer.getNumSamples(), numChannels,
              [this] (double& l, double& r, int n) { effect.processDownsampled (l, r, n); });
}

void TemplateEffectAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);
}

//==============================================================================
double TemplateEffectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TemplateEffectAudioProcessor::acceptsMidi() const { return false; }
bool TemplateEffectAudioProcessor::producesMidi() const { return false; }
bool TemplateEffectAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* TemplateEffectAudioProcessor::getBypassParameter() const
{
    if (parameterManager.apvts == nullptr)
        return nullptr;

    return parameterManager.apvts->getParameter (hostBypassParam.paramID);
}

bool TemplateEffectAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TemplateEffectAudioProcessor::createEditor()
{
    return new TemplateEffectAudioProcessorEditor (*this);
}

int TemplateEffectAudioProcessor::getNumPrograms() { return 1; }
int TemplateEffectAudioProcessor::getCurrentProgram() { return 0; }
void TemplateEffectAudioProcessor::setCurrentProgram (int) {}
const juce::String TemplateEffectAudioProcessor::getProgramName (int) { return {}; }
void TemplateEffectAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TemplateEffectAudioProcessor();
}
