#include "PluginProcessor.h"
#include "PlatformPaths.h"
#include "PluginEditor.h"
#include "SampleGuard.h"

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
    : TemplateEffectAudioProcessor (PlatformPaths::getApplicationSupportFolder())
{
}

TemplateEffectAudioProcessor::TemplateEffectAudioProcessor (const juce::File& folder)
    : juce::AudioProcessor (makeBusesProperties()),
      dataFolder (folder),
      preferences (PlatformPaths::getSettingsFile (folder))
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

    // A new instance starts from the stored default state; the first instance stores its own,
    // but never over a settings file that it could not read.
    if (findStoredDefaultState().isValid())
        loadFromDefault();
    else
        preferences.storeChild (parameterManager.apvts->state.createCopy(), Preferences::FileWrite::unlessUnreadableFile);

    oversampling = makeOversampler (2, 1);

    presetManager = std::make_unique<PresetManager> (&presetScannerThread, this, parameterManager.apvts.get(),
                                                     PlatformPaths::getPresetFolder (dataFolder), ".zubo", &stateLock);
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
    // A rate that is not a positive number would turn every coefficient of the engine into NaN:
    // the last good one stays.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        lastSampleRate = sampleRate;

    lastBlockSize = samplesPerBlock;

    // A host changes the bus layout only between a release and a new prepare: the oversampler
    // follows the new channel count at the factor it has.
    if (! oversamplerFitsLayout())
        replaceOversampler (juce::findHighestSetBit ((juce::uint32) oversampling->getOversamplingFactor()));

    oversampling->reset();
    oversampling->initProcessing ((size_t) pieceSize());
    setLatencySamples (juce::roundToInt (oversampling->getLatencyInSamples()));

    const auto factor = (double) oversampling->getOversamplingFactor();
    effect.init (factor * lastSampleRate);
    effect.initDownsampled (lastSampleRate);
}

void TemplateEffectAudioProcessor::releaseResources() {}

int TemplateEffectAudioProcessor::pieceSize() const
{
    // A host that prepares for no samples at all still gets every sample processed.
    return juce::jmax (1, lastBlockSize);
}

void TemplateEffectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Once per host block, so that a handler (and the oversampler rebuild of the oversampling
    // one) never runs between the pieces of one block.
    parameterManager.drainPendingChanges();

    // A layout that changed without a new prepare (which rebuilds the oversampler for it) is
    // prepared for before it is processed.
    if (! oversamplerFitsLayout())
        prepareToPlay (lastSampleRate, lastBlockSize);

    // The oversampler is built for the processor's output channels; a host buffer with more
    // channels than that keeps the extra ones untouched. Every stage runs on the same channels.
    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), oversampling->numChannels);
    const auto numSamples = (size_t) buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);

    for (size_t ch = 0; ch < numChannels; ++ch)
        SampleGuard::clean (block.getChannelPointer (ch), (int) numSamples);

    // A block longer than the prepared size goes through in pieces of that size, which sound
    // exactly like blocks of that size: preparing again here would allocate and clear every
    // filter in the middle of the stream.
    const auto piece = (size_t) pieceSize();

    for (size_t start = 0; start < numSamples; start += piece)
        processPiece (block.getSubBlock (start, juce::jmin (piece, numSamples - start)));

    meters.publish (effect);
}

/** Runs one engine stage over a block, sample by sample in double precision: both channels of a
    stereo block, or only the first one (with a right input of 0) for any other channel count. */
template <typename Stage>
static void runStage (juce::dsp::AudioBlock<float>& block, Stage&& stage)
{
    const auto numChannels = (int) block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    auto* left = block.getChannelPointer (0);

    if (numChannels == 2)
    {
        auto* right = block.getChannelPointer (1);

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

void TemplateEffectAudioProcessor::processPiece (juce::dsp::AudioBlock<float> block)
{
    auto oversampled = oversampling->processSamplesUp (block).getSubsetChannelBlock (0, block.getNumChannels());
    runStage (oversampled, [this] (double& l, double& r, int n) { effect.process (l, r, n); });
    oversampling->processSamplesDown (block);
    runStage (block, [this] (double& l, double& r, int n) { effect.processDownsampled (l, r, n); });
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
