// Block processing, change handlers and the host-facing behaviour of the processor.
#include "ProcessorFixture.h"

#include <thread>

// Checks fixed host answers: one unnamed program, no tail, no MIDI, an editor, and stereo in and
// out by default.
TEST_F (ProcessorTest, FixedHostAnswers)
{
    auto& p = processor();
    EXPECT_EQ (p.getName(), "QUMA-2");
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

// Until the first block, every ID is pending. That block drains them, so each handler writes its
// default into the engine. For example, the "1x" default takes the oversampler from 2x to 1x.
TEST_F (ProcessorTest, FirstBlockRunsEveryHandler)
{
    auto& p = processor();
    host->prepare (48000.0, 512);
    EXPECT_EQ (p.oversampling->getOversamplingFactor(), 2u); // the constructor's oversampler until then
    EXPECT_EQ (p.parameterManager.pendingIDs.size(), 17);

    processSine (512);

    auto& fx = p.effect;
    auto& comp = fx.compressor;
    EXPECT_TRUE (p.parameterManager.pendingIDs.isEmpty());
    EXPECT_EQ (p.oversampling->getOversamplingFactor(), 1u);
    EXPECT_TRUE (fx.active);
    EXPECT_DOUBLE_EQ (fx.amount, 0.5);
    EXPECT_DOUBLE_EQ (comp.amount, 0.5);
    EXPECT_DOUBLE_EQ (fx.dryWet, 0.5);
    EXPECT_DOUBLE_EQ (comp.ratio, 12.0);
    EXPECT_DOUBLE_EQ (comp.attackMs, 23.0);
    EXPECT_DOUBLE_EQ (comp.releaseMs, 80.0);
    // An autogain default of 60% maps to 0.6·0.7 + 0.2 = 0.62.
    EXPECT_NEAR (comp.autogain, 0.62, 1e-12);
    // A shape default of 33% gives 0.33·9 = 2.97 dB on both shape shelves. Shape at 100 gives 9
    // dB.
    EXPECT_NEAR (fx.shapeLowShelf.gainDb, 2.97, 1e-12);
    EXPECT_NEAR (fx.shapeHighShelf.gainDb, 2.97, 1e-12);
    EXPECT_DOUBLE_EQ (comp.tiltLowShelf.gainDb, 0.0);
    EXPECT_DOUBLE_EQ (comp.loPreserveFilter.frequency, 20.0);
    EXPECT_NEAR (comp.hiPreserveFilter.frequency, 20000.0, 0.01); // through the single-precision mapping
    EXPECT_DOUBLE_EQ (fx.outputGain, 1.0);
    EXPECT_FALSE (fx.outputMuted);
    EXPECT_DOUBLE_EQ (fx.punchDepth, 0.0);
    EXPECT_DOUBLE_EQ (fx.punchCompensation, 1.0);
    EXPECT_DOUBLE_EQ (comp.harmonicsCompensation, 0.28);
}

// Tilt at 100 gives +9 dB on the low tilt shelf and −9 dB on the high one. Output at −32, the
// bottom of its range, mutes instead of applying a gain, while −31.9 unmutes with 10^(−31.9/20).
// Punch at 100 gives depth 0.6 and compensation 10^(−5/20) ≈ 0.5623.
TEST_F (ProcessorTest, HandlersWriteTheEngine)
{
    auto& p = processor();
    host->prepare (44100.0, 256);
    processSine (256);

    host->setParameter ("tiltId", 100.0f);
    host->setParameter ("outputId", -32.0f);
    host->setParameter ("transientBoostId", 100.0f);
    host->setParameter ("curveId", 100.0f);
    processSine (256);

    EXPECT_DOUBLE_EQ (p.effect.compressor.tiltLowShelf.gainDb, 9.0);
    EXPECT_DOUBLE_EQ (p.effect.compressor.tiltHighShelf.gainDb, -9.0);
    EXPECT_TRUE (p.effect.outputMuted);
    EXPECT_DOUBLE_EQ (p.effect.punchDepth, 0.6);
    EXPECT_NEAR (p.effect.punchCompensation, 0.5623413251903491, 1e-12);
    EXPECT_DOUBLE_EQ (p.effect.shapeHighShelf.gainDb, 9.0);

    host->setParameter ("outputId", -31.9f);
    processSine (256);
    EXPECT_FALSE (p.effect.outputMuted);
    EXPECT_NEAR (p.effect.outputGain, std::pow (10.0, -31.9 / 20.0), 1e-6);
}

// The effect is active only while both bypass and host_bypass are off. Each step sets one of them
// and checks after the next block. For example, the fifth step clears bypass while host_bypass is
// still on, so the effect stays inactive.
TEST_F (ProcessorTest, BypassCombinations)
{
    auto& p = processor();
    host->prepare (44100.0, 64);
    processSine (64);

    struct Step { const char* id; float value; bool active; };
    const Step steps[] = {
        { "host_bypass", 1.0f, false }, { "host_bypass", 0.0f, true },
        { "bypass", 1.0f, false },      { "host_bypass", 1.0f, false },
        { "bypass", 0.0f, false },      { "host_bypass", 0.0f, true },
    };

    for (const auto& s : steps)
    {
        host->setParameter (s.id, s.value);
        processSine (64);
        EXPECT_EQ (p.effect.active, s.active) << s.id << "=" << s.value;
    }
}

// The checked block follows ten bypassed blocks and must come out equal to its input on both
// channels.
TEST_F (ProcessorTest, BypassedPassesTheSignalThrough)
{
    host->prepare (44100.0, 512);
    host->setParameter ("bypass", 1.0f);

    for (int i = 0; i < 10; ++i)
        processSine (512);

    juce::AudioBuffer<float> in (2, 512);
    for (int i = 0; i < 512; ++i)
        in.setSample (0, i, 0.3f), in.setSample (1, i, -0.2f);

    auto out = in;
    host->processBlock (out);

    for (int i = 0; i < 512; ++i)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 0.3f);
        EXPECT_FLOAT_EQ (out.getSample (1, i), -0.2f);
    }
}

// An oversampleId of 2 is index 2, "4x". The host then gets the oversampler's rounded latency,
// which is larger than the 1x latency.
TEST_F (ProcessorTest, OversamplingSwitchRebuildsAndReportsLatency)
{
    auto& p = processor();
    host->prepare (48000.0, 512);
    processSine (512);
    const int latencyAt1x = host->getLatency();

    host->setParameter ("oversampleId", 2.0f);
    EXPECT_EQ (p.oversampling->getOversamplingFactor(), 1u); // not before the next block

    const auto out = processSine (512);
    EXPECT_EQ (p.oversampling->getOversamplingFactor(), 4u);
    EXPECT_EQ (host->getLatency(), juce::roundToInt (p.oversampling->getLatencyInSamples()));
    EXPECT_GT (host->getLatency(), latencyAt1x);
    EXPECT_EQ (p.lastBlockSize, 512);
    EXPECT_TRUE (allFiniteAndNormal (out));
}

TEST_F (ProcessorTest, LongerBlockThanPreparedKeepsThePreparedSize)
{
    // The oversampler is rebuilt at the start of the long block and takes it in prepared-size
    // pieces (HostileAudioTest compares them with prepared-size blocks).
    auto& p = processor();
    host->prepare (44100.0, 512);
    processSine (512);
    host->setParameter ("oversampleId", 1.0f);

    auto out = processSine (2048);
    // lastBlockSize stays at the prepared 512 although the block had 2048 samples.
    EXPECT_EQ (p.lastBlockSize, 512);
    EXPECT_EQ (p.oversampling->getOversamplingFactor(), 2u);
    EXPECT_TRUE (allFiniteAndNormal (out));
}

TEST_F (ProcessorTest, MonoAndWideBuffers)
{
    // Mono layout: only channel 0 exists and is processed.
    ASSERT_TRUE (host->setChannelLayout (1, 1));
    host->prepare (44100.0, 256);
    processSine (256, 0.25f, 1);
    // The oversampler is built for the single channel of the mono layout.
    EXPECT_EQ (processor().oversampling->numChannels, 1u);
    const auto mono = processSine (256, 0.25f, 1);
    EXPECT_TRUE (allFiniteAndNormal (mono));
    EXPECT_GT (mono.getMagnitude (0, 0, 256), 0.0f);

    // A stereo instance handed a buffer with a third channel leaves that channel alone.
    TestSupport::clearDataFolder();
    host = std::make_unique<HostStandIn>();
    host->prepare (44100.0, 256);
    processSine (256);

    // The third channel holds 0.3 and must come back unchanged.
    juce::AudioBuffer<float> wide (3, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 3; ++ch)
            wide.setSample (ch, i, 0.1f * (ch + 1));

    host->processBlock (wide);
    for (int i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ (wide.getSample (2, i), 0.3f);
}

// A zero-channel buffer, a zero-length buffer and a 0-in/0-out layout must each be processed
// without a crash. The result of setChannelLayout is not checked here.
TEST_F (ProcessorTest, EmptyAndDisabledBusesDoNotCrash)
{
    host->prepare (44100.0, 128);
    juce::AudioBuffer<float> none (0, 128);
    host->processBlock (none);
    juce::AudioBuffer<float> zeroLength (2, 0);
    host->processBlock (zeroLength);

    host->setChannelLayout (0, 0);
    host->prepare (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    host->processBlock (buffer);
    SUCCEED();
}

// Each rate gets a fresh instance at 4x oversampling, with full amount, full harmonics and +16 dB
// output. Sine blocks of amplitude 1 run at sizes both below and above the prepared 512.
TEST_F (ProcessorTest, RatesAndBlockSizesGiveCleanOutput)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] = { 1, 7, 64, 512, 1024, 4096 };

    for (auto rate : rates)
    {
        TestSupport::clearDataFolder();
        host = std::make_unique<HostStandIn>();
        host->prepare (rate, 512);
        host->setParameter ("oversampleId", 2.0f);
        host->setParameter ("minMaxId", 100.0f);
        host->setParameter ("harmonicId", 100.0f);
        host->setParameter ("outputId", 16.0f);

        for (auto size : blockSizes)
        {
            const auto out = processSine (size, 1.0f);
            ASSERT_TRUE (allFiniteAndNormal (out)) << rate << " Hz, block " << size;
        }

        // A decaying tail into silence must not produce subnormal samples.
        for (int i = 0; i < 50; ++i)
        {
            const auto out = processSine (512, 0.0f);
            ASSERT_TRUE (allFiniteAndNormal (out)) << rate << " Hz, silence";
        }
    }
}

// Two threads set random normalised values on eight parameters while a third rescans presets, all
// during 300 blocks. After the threads stop, the engine must match each parameter's final value.
TEST_F (ProcessorTest, ConcurrentParameterChangesAllArrive)
{
    auto& p = processor();
    host->prepare (48000.0, 64);
    processSine (64);

    std::atomic<bool> running { true };
    const char* ids[] = { "minMaxId", "dryWetId", "ratioId", "attackId", "releaseId", "tiltId", "outputId", "autogainId" };

    auto hammer = [&] (int seed)
    {
        juce::Random random (seed);
        while (running)
        {
            auto* param = host->findParameter (ids[random.nextInt (8)]);
            param->setValueNotifyingHost (random.nextFloat());
        }
    };

    // The preset scanner rescans at the same time, as its thread does once a second.
    auto rescan = [&]
    {
        while (running)
            p.presetManager->rescanAndUpdate();
    };

    std::thread a (hammer, 1), b (hammer, 2), c (rescan);

    for (int i = 0; i < 300; ++i)
        processSine (64);

    running = false;
    a.join();
    b.join();
    c.join();

    // Every last value reaches its handler within the next blocks, even one that was given up
    // while a drain was running.
    processSine (64);
    processSine (64);

    // Percentages are divided by 100, output dB maps through 10^(dB/20), autogain through 0.7·x +
    // 0.2, and tilt to 9·x/100 dB.
    EXPECT_DOUBLE_EQ (p.effect.amount, host->getParameter ("minMaxId") / 100.0);
    EXPECT_DOUBLE_EQ (p.effect.dryWet, host->getParameter ("dryWetId") / 100.0);
    EXPECT_DOUBLE_EQ (p.effect.compressor.ratio, host->getParameter ("ratioId"));
    EXPECT_DOUBLE_EQ (p.effect.compressor.attackMs, host->getParameter ("attackId"));
    EXPECT_DOUBLE_EQ (p.effect.compressor.releaseMs, host->getParameter ("releaseId"));
    EXPECT_DOUBLE_EQ (p.effect.compressor.tiltLowShelf.gainDb, 9.0 * host->getParameter ("tiltId") / 100.0);
    EXPECT_NEAR (p.effect.outputGain, std::pow (10.0, host->getParameter ("outputId") / 20.0), 1e-9);
    EXPECT_NEAR (p.effect.compressor.autogain, host->getParameter ("autogainId") / 100.0 * 0.7 + 0.2, 1e-12);
}

// Saves the state of one instance, loads it into another on a cleared data folder, and checks the
// parameter values. hiPreserve gets a 0.5 Hz tolerance. Saving the state again must give an
// identical result.
TEST_F (ProcessorTest, StateRoundTripIsByteExact)
{
    host->prepare (44100.0, 256);
    processSine (256);
    host->setParameter ("attackId", 42.0f);
    host->setParameter ("tiltId", -30.0f);
    host->setParameter ("hiPreserveId", 5000.0f);
    processSine (256);

    const auto first = host->getState();

    TestSupport::clearDataFolder();
    HostStandIn other;
    other.setState (first);
    EXPECT_NEAR (other.getParameter ("attackId"), 42.0f, 1e-4);
    EXPECT_NEAR (other.getParameter ("tiltId"), -30.0f, 1e-4);
    EXPECT_NEAR (other.getParameter ("hiPreserveId"), 5000.0f, 0.5f);
    EXPECT_EQ (other.getState(), first);
}

// Runs twenty cycles of creating an editor, processing a block, pumping messages and destroying
// the editor. Afterwards the processor must report no active editor.
TEST_F (ProcessorTest, EditorOpenedAndClosedRepeatedlyWhileAudioRuns)
{
    auto& p = processor();
    host->prepare (48000.0, 256);

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setSize (400, 300);
        processSine (256);
        TestSupport::pumpMessages (1);
        editor.reset(); // tells the processor, as a host closing the window does
    }

    EXPECT_EQ (p.getActiveEditor(), nullptr);
}

TEST_F (ProcessorTest, LayoutChangeSoundsLikeAFreshInstanceInTheNewLayout)
{
    // A host plays in one layout, changes it, prepares again and plays on; once the smoothers
    // have settled, the output must be that of an instance started in the new layout. A host
    // that skips the new prepare gets the same.
    struct Case { int fromChannels, toChannels; float oversampling; bool prepareAgain; };
    // Oversampling 0 is "1x" and 2 is "4x". The last two cases skip the second prepare.
    const Case cases[] = { { 2, 1, 0.0f, true }, { 1, 2, 0.0f, true }, { 2, 1, 2.0f, true }, { 1, 2, 2.0f, true },
                           { 2, 1, 2.0f, false }, { 1, 2, 0.0f, false } };

    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    // Both instances play 100 blocks in the old layout and then 400 in the new one. Only the final
    // block is compared.
    constexpr int blocksBefore = 100, blocksAfter = 400;

    const auto play = [] (HostStandIn& instance, int numChannels, int firstBlock)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.4f * (float) std::sin (0.031 * (firstBlock * blockSize + i) + 0.7 * ch));

        instance.processBlock (buffer);
        return buffer;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fromChannels) + " -> " + juce::String (c.toChannels) + " channels, oversampling "
                      + juce::String (c.oversampling) + (c.prepareAgain ? "" : ", no new prepare"));
        TestSupport::clearDataFolder();

        HostStandIn changed;
        ASSERT_TRUE (changed.setChannelLayout (c.fromChannels, c.fromChannels));
        changed.setParameter ("oversampleId", c.oversampling);
        changed.prepare (rate, blockSize);

        for (int b = 0; b < blocksBefore; ++b)
            play (changed, c.fromChannels, b);

        // Resources are released before the layout change.
        changed.getProcessor().releaseResources();
        ASSERT_TRUE (changed.setChannelLayout (c.toChannels, c.toChannels));
        if (c.prepareAgain)
            changed.prepare (rate, blockSize);

        HostStandIn fresh;
        ASSERT_TRUE (fresh.setChannelLayout (c.toChannels, c.toChannels));
        fresh.setParameter ("oversampleId", c.oversampling);
        fresh.prepare (rate, blockSize);

        juce::AudioBuffer<float> a, b;

        // play takes its phase from the absolute block number, so from block 100 on both instances
        // get identical input.
        for (int block = blocksBefore; block < blocksBefore + blocksAfter; ++block)
        {
            a = play (changed, c.toChannels, block);
            b = play (fresh, c.toChannels, block);
        }

        auto& processed = dynamic_cast<TemplateEffectAudioProcessor&> (changed.getProcessor());
        EXPECT_EQ (processed.oversampling->numChannels, (size_t) c.toChannels);
        // After the layout change, the reported latency must equal that of the fresh instance.
        EXPECT_EQ (changed.getLatency(), fresh.getLatency());

        for (int ch = 0; ch < c.toChannels; ++ch)
        {
            float worst = 0.0f;
            for (int i = 0; i < blockSize; ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

            // In the final block, no sample on any channel may differ from the fresh instance by
            // 1e-4 or more.
            EXPECT_LT (worst, 1.0e-4f) << "channel " << ch;
        }
    }
}
