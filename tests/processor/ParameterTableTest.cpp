// What hosts see of the 17 parameters: order, names, ranges, defaults and texts.
#include "ProcessorFixture.h"

using ParameterTableTest = ProcessorTest;

// Host index i must be the i-th registered parameter. For all 17, the test checks the ID, the name
// at full length and the automatable, discrete and meta flags.
TEST_F (ParameterTableTest, HostIndicesFollowRegistrationOrder)
{
    const char* expected[][2] = {
        { "bypass", "bypass" },          { "host_bypass", "Host Bypass" },   { "minMaxId", "compression amount" },
        { "dryWetId", "wet-dry" },       { "oversampleId", "oversampling" }, { "ratioId", "ratio" },
        { "harmonicId", "harmonics" },   { "attackId", "attack" },           { "releaseId", "release" },
        { "curveId", "shape" },          { "tiltId", "tilt" },               { "loPreserveId", "lo preserve" },
        { "hiPreserveId", "hi preserve" }, { "outputId", "output" },         { "autogainId", "autogain" },
        { "soloID", "solo" },            { "transientBoostId", "punch" },
    };

    const auto& parameters = processor().getParameters();
    ASSERT_EQ (parameters.size(), 17);

    for (int i = 0; i < 17; ++i)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i][0]) << "index " << i;
        EXPECT_EQ (p->getName (100), expected[i][1]) << "index " << i;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_FALSE (p->isMetaParameter());
    }

    // The bypass parameter reported to hosts is index 1, "host_bypass", not "bypass".
    EXPECT_EQ (processor().getBypassParameter(), parameters[1]);
    EXPECT_EQ (processor().autogainParam.label, "%");
    EXPECT_EQ (processor().oversampleParam.choices, juce::StringArray ({ "1x", "2x", "4x" }));
}

// Checks each default as a normalised value and as its text at 8 characters. Ratio runs downward,
// from 20 at 0 to 2 at 1, so 12:1 sits at (20 − 12) / 18 = 0.44444. Output runs from −32 to 16 dB,
// so 0 dB sits at 32 / 48 = 0.66667.
TEST_F (ParameterTableTest, DefaultsAsTheHostSeesThem)
{
    struct Case { const char* id; float normalised; const char* text; };
    const Case cases[] = {
        { "bypass", 0.0f, "OFF" },       { "minMaxId", 0.5f, "50%" },       { "dryWetId", 0.5f, "50%" },
        { "oversampleId", 0.0f, "1x" },  { "ratioId", 0.44444f, "12:1" },   { "harmonicId", 0.0f, "0%" },
        { "attackId", 0.30354f, "23ms" }, { "releaseId", 0.27842f, "80ms" }, { "curveId", 0.33f, "33%" },
        { "tiltId", 0.5f, "0%" },        { "loPreserveId", 0.0f, "20Hz" },  { "hiPreserveId", 1.0f, "20.0kHz" },
        { "outputId", 0.66667f, "0.0dB" }, { "autogainId", 0.6f, "60%" },   { "soloID", 0.0f, "OFF" },
        { "transientBoostId", 0.0f, "0%" },
    };

    for (const auto& c : cases)
    {
        auto* p = host->findParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_NEAR (p->getDefaultValue(), c.normalised, 1e-4) << c.id;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 8), c.text) << c.id;
    }
}

// Calls valueToText with plain values to show the rounding rules. 999.6 Hz gives "1000Hz", while
// 1000 Hz switches to kHz with one decimal. 33.3 gives "33%". Tilt gets an explicit "+" when
// positive.
TEST_F (ParameterTableTest, ValueTexts)
{
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "bypass", 1.0f, "ON" },            { "host_bypass", 0.0f, "OFF" },     { "soloID", 1.0f, "ON" },
        { "oversampleId", 1.0f, "2x" },      { "oversampleId", 2.0f, "4x" },     { "minMaxId", 33.3f, "33%" },
        { "ratioId", 2.4f, "2:1" },          { "ratioId", 20.0f, "20:1" },       { "tiltId", 25.0f, "+25%" },
        { "tiltId", -40.0f, "-40%" },        { "hiPreserveId", 999.6f, "1000Hz" }, { "hiPreserveId", 1000.0f, "1.0kHz" },
        { "hiPreserveId", 635.0f, "635Hz" }, { "outputId", -32.0f, "-32.0dB" },  { "outputId", 6.0f, "6.0dB" },
        { "attackId", 150.0f, "150ms" },
    };

    auto& proc = processor();
    // Reaches the processor's ParamData records directly, so valueToText is called with plain
    // values and no normalisation step.
    const std::map<juce::String, const ParameterManager::ParamData*> records = {
        { "bypass", &proc.bypassParam },     { "host_bypass", &proc.hostBypassParam }, { "soloID", &proc.soloParam },
        { "oversampleId", &proc.oversampleParam }, { "minMaxId", &proc.minMaxParam }, { "ratioId", &proc.ratioParam },
        { "tiltId", &proc.tiltParam },       { "hiPreserveId", &proc.hiPreserveParam }, { "outputId", &proc.outputParam },
        { "attackId", &proc.attackParam },
    };

    for (const auto& c : cases)
        EXPECT_EQ (records.at (c.id)->valueToText (c.value, 8), c.text) << c.id << " " << c.value;
}

// Parses texts as a host types them, then maps the result to a plain value. "on" gives 0 for
// bypass while "ON" gives 1. The unknown choice "8x" falls to index 0. Out-of-range "2.0kHz" lands
// on hiPreserve's lower end, 635, and "-40" dB clamps to −32. The unparsable "lots" gives 0.
TEST_F (ParameterTableTest, TextsTypedByTheHost)
{
    struct Case { const char* id; const char* text; float value; };
    const Case cases[] = {
        { "bypass", "on", 0.0f },          { "bypass", "ON", 1.0f },            { "soloID", "maybe", 0.0f },
        { "oversampleId", "8x", 0.0f },    { "oversampleId", "4x", 2.0f },      { "hiPreserveId", "2.0kHz", 635.0f },
        { "attackId", "23ms", 23.0f },     { "tiltId", "+25%", 25.0f },         { "minMaxId", "45%", 45.0f },
        { "minMaxId", "lots", 0.0f },      { "outputId", "-40", -32.0f },       { "ratioId", "4", 4.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.value, 1e-3) << c.id << " '" << c.text << "'";
    }
}

// Ratio maps continuously and in reverse, so 0.3 gives 20 − 0.3·18 = 14.6. The preserve filters
// split at 635 Hz and are geometric at their midpoints: √(20·635) ≈ 112.69 and √(635·20000) ≈
// 3563.7.
TEST_F (ParameterTableTest, CustomMappings)
{
    auto* ratio = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter ("ratioId"));
    EXPECT_FLOAT_EQ (ratio->convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (ratio->convertFrom0to1 (1.0f), 2.0f);
    EXPECT_NEAR (ratio->convertFrom0to1 (0.3f), 14.6f, 1e-4); // no rounding to an interval

    auto* lo = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter ("loPreserveId"));
    auto* hi = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter ("hiPreserveId"));
    EXPECT_NEAR (lo->convertFrom0to1 (0.5f), 112.69f, 0.01f);
    EXPECT_EQ (lo->getText (0.5f, 8), "113Hz");
    EXPECT_NEAR (hi->convertFrom0to1 (0.5f), 3563.7f, 0.1f);
    EXPECT_FLOAT_EQ (lo->convertFrom0to1 (1.0f), 635.0f);
    EXPECT_FLOAT_EQ (hi->convertFrom0to1 (0.0f), 635.0f);

    auto* attack = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter ("attackId"));
    auto* release = dynamic_cast<juce::RangedAudioParameter*> (host->findParameter ("releaseId"));
    // Attack and release are skewed, so their midpoints land at 50 ms and 250 ms.
    EXPECT_NEAR (attack->convertFrom0to1 (0.5f), 50.0f, 0.5f);
    EXPECT_NEAR (release->convertFrom0to1 (0.5f), 250.0f, 0.5f);
}
