// Numbers from outside that are not finite, or that the number reader cannot read safely:
// whichever way they come in, the plug-in keeps sounding and never passes them on.
#include "ProcessorFixture.h"
#include "OutsideNumbers.h"
#include "PlatformPaths.h"

#include <cstdlib>
#include <functional>
#include <limits>

namespace
{
enum class Source
{
    hostChunk,
    presetFile,
    settingsFile
};

struct Unreadable
{
    const char* name;
    const char* text;     // as it stands in a host chunk or a preset file
    juce::var inSettings; // as a settings file stores it
};

const Unreadable unreadableValues[] = {
    { "Nan", "nan", std::numeric_limits<double>::quiet_NaN() },
    { "Inf", "inf", std::numeric_limits<double>::infinity() },
    { "MinusInf", "-inf", -std::numeric_limits<double>::infinity() },
    { "OverlongExponent", "1e4294967295", "1e4294967295" }, // overflows the number reader's exponent
};

void PrintTo (Source source, std::ostream* os)
{
    const char* const names[] = { "host chunk", "preset file", "settings file" };
    *os << names[(int) source];
}

void PrintTo (const Unreadable& value, std::ostream* os) { *os << value.text; }

const char* const parameterIDs[] = { "attackId", "minMaxId", "outputId", "oversampleId" };

// Every damaged state also holds a good entry, which must load whatever the bad one holds.
constexpr auto goodID = "releaseId";
constexpr float goodValue = 300.0f;

juce::MemoryBlock blobWith (const juce::String& parameterID, const juce::String& value)
{
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2><PARAM id=\"" + juce::String (goodID)
                     + "\" value=\"" + juce::String (goodValue) + "\"/><PARAM id=\"" + parameterID + "\" value=\"" + value
                     + "\"/></QUMA_2>";
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return blob;
}

juce::ValueTree parameterEntry (const juce::String& parameterID, const juce::var& value)
{
    return juce::ValueTree ("PARAM").setProperty ("id", parameterID, nullptr).setProperty ("value", value, nullptr);
}

/** A settings file whose stored default state holds the good entry and this parameter's. */
void writeSettingsWith (const juce::String& parameterID, const juce::var& value)
{
    juce::ValueTree stored ("QUMA_2");
    stored.appendChild (parameterEntry (goodID, goodValue), nullptr);
    stored.appendChild (parameterEntry (parameterID, value), nullptr);
    juce::ValueTree settings ("preferences");
    settings.appendChild (stored, nullptr);

    const auto file = PlatformPaths::getSettingsFile();
    file.deleteFile();
    juce::FileOutputStream out (file);
    settings.writeToStream (out);
}

float defaultOf (HostStandIn& host, const juce::String& parameterID)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (host.findParameter (parameterID));
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

/** Reads a saved state as the XML it holds (its binary header has zero bytes in it) and checks
    every number in it: each parameter's "value" and each entry of the root. */
::testing::AssertionResult savesOnlyNumbers (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (xml == nullptr)
        return ::testing::AssertionFailure() << "the saved state holds no XML";

    const auto isNumber = [] (const juce::String& text) { return std::isfinite (std::strtod (text.toRawUTF8(), nullptr)); };

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        if (! isNumber (xml->getAttributeValue (i)))
            return ::testing::AssertionFailure() << xml->getAttributeName (i) << "=\"" << xml->getAttributeValue (i) << "\"";

    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value") && ! isNumber (child->getStringAttribute ("value")))
            return ::testing::AssertionFailure() << child->getStringAttribute ("id") << " value=\""
                                                 << child->getStringAttribute ("value") << "\"";

    return ::testing::AssertionSuccess();
}
} // namespace

/** Plays a second of a steady sine, as a host does after opening a project. */
class UnreadableNumbersTest : public ProcessorTest
{
protected:
    /** True when every sample of the second was finite and its last tenth can be heard. */
    ::testing::AssertionResult playsASecondAudibly()
    {
        constexpr int blockSize = 480;
        double lastTenthEnergy = 0.0;

        for (int block = 0; block < 100; ++block)
        {
            const auto buffer = processSine (blockSize);

            if (! allFiniteAndNormal (buffer))
                return ::testing::AssertionFailure() << "block " << block << " holds a sample that is not a finite number";

            if (block >= 90)
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        lastTenthEnergy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        }

        const auto rms = std::sqrt (lastTenthEnergy / (2.0 * 10.0 * blockSize));

        if (rms < 0.01) // -40 dBFS for a sine of -12 dBFS in
            return ::testing::AssertionFailure() << "silent: rms " << rms;

        return ::testing::AssertionSuccess();
    }
};

class UnreadableLoadTest : public UnreadableNumbersTest,
                           public ::testing::WithParamInterface<std::tuple<Source, Unreadable, const char*>>
{
};

// Every source treats the entry as missing: the parameter keeps what it would have without it
// (here, on a fresh instance, its default), the rest of the state loads, the sound carries on,
// and the next saved state holds only numbers.
TEST_P (UnreadableLoadTest, EntryCountsAsMissing)
{
    const auto [source, value, parameterID] = GetParam();

    switch (source)
    {
        case Source::hostChunk:
            host->prepare (48000.0, 480);
            host->setState (blobWith (parameterID, value.text));
            break;

        case Source::presetFile:
        {
            host->prepare (48000.0, 480);
            const auto file = TestSupport::getDataFolder().getChildFile ("damaged.zubo");
            const auto blob = blobWith (parameterID, value.text);
            ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
            auto& presets = *processor().presetManager;
            presets.loadPreset (PresetManager::Preset (file, presets.getCatFromLocation (file)));
            break;
        }

        case Source::settingsFile:
            // Every new instance starts from the stored default state.
            host.reset();
            writeSettingsWith (parameterID, value.inSettings);
            host = std::make_unique<HostStandIn>();
            host->prepare (48000.0, 480);
            break;
    }

    EXPECT_TRUE (playsASecondAudibly());
    EXPECT_EQ (host->getParameter (parameterID), defaultOf (*host, parameterID));
    EXPECT_EQ (host->getParameter (goodID), goodValue);
    EXPECT_TRUE (savesOnlyNumbers (host->getState()));
}

std::string loadCaseName (const ::testing::TestParamInfo<UnreadableLoadTest::ParamType>& info)
{
    const char* const sourceNames[] = { "HostChunk", "PresetFile", "SettingsFile" };
    return std::string (sourceNames[(int) std::get<0> (info.param)]) + "_" + std::get<1> (info.param).name + "_"
           + std::get<2> (info.param);
}

INSTANTIATE_TEST_SUITE_P (AllSources, UnreadableLoadTest,
                          ::testing::Combine (::testing::Values (Source::hostChunk, Source::presetFile, Source::settingsFile),
                                              ::testing::ValuesIn (unreadableValues),
                                              ::testing::ValuesIn (parameterIDs)),
                          loadCaseName);

class UnreadableHostValueTest : public UnreadableNumbersTest,
                                public ::testing::WithParamInterface<const char*>
{
};

// A host can hand any number to a parameter directly, or any text typed into its field.
TEST_P (UnreadableHostValueTest, NeverReachesTheSound)
{
    const juce::String parameterID = GetParam();
    host->prepare (48000.0, 480);
    auto* parameter = host->findParameter (parameterID);
    auto& p = processor();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    // Not a number, whichever way it comes in: the parameter takes its default, so neither the
    // host, the editor, the sound nor the next saved state ever sees anything but a number.
    const std::pair<const char*, std::function<void()>> waysIn[] = {
        { "host, normalised", [&] { parameter->setValue (nan); } },
        { "host, normalised, notifying", [&] { parameter->setValueNotifyingHost (nan); } },
        { "real-world value", [&] { p.parameterManager.setRawValue (parameterID, nan); } },
        { "state tree", [&] { p.parameterManager.apvts->state.getChildWithProperty ("id", parameterID)
                                  .setProperty ("value", nan, nullptr); } },
    };

    for (const auto& [name, setNan] : waysIn)
    {
        SCOPED_TRACE (name);
        host->setParameter (parameterID, defaultOf (*host, parameterID) == 0.0f ? 1.0f : 0.0f);
        setNan();
        EXPECT_EQ (host->getParameter (parameterID), defaultOf (*host, parameterID));
        EXPECT_EQ (*p.parameterManager.apvts->getRawParameterValue (parameterID), defaultOf (*host, parameterID));
        EXPECT_TRUE (playsASecondAudibly());
        EXPECT_TRUE (savesOnlyNumbers (host->getState()));
    }

    // A text that gives no usable number stands for the default.
    for (const auto& value : unreadableValues)
    {
        SCOPED_TRACE (value.text);
        host->setParameter (parameterID, defaultOf (*host, parameterID) == 0.0f ? 1.0f : 0.0f);
        ASSERT_TRUE (host->setParameterText (parameterID, value.text));
        EXPECT_TRUE (playsASecondAudibly());
        EXPECT_EQ (host->getParameter (parameterID), defaultOf (*host, parameterID));
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, UnreadableHostValueTest, ::testing::ValuesIn (parameterIDs));

// What the fuzz targets found: each input loads as a host chunk and as a preset file with the
// sound intact, and leaves only numbers in the parameters and in the saved state.
TEST_F (UnreadableNumbersTest, FuzzFindingsLoadAsNumbers)
{
    const std::pair<const char*, const char*> findings[] = {
        { "fuzz_state", "nan-in-child-of-another-type.bin" }, // the framework reads any child that names a parameter
        { "fuzz_preset", "nan-in-child-of-another-type.bin" },
        { "fuzz_state", "nan-oversampling.bin" },
        { "fuzz_preset", "nan-attack.bin" },
        { "fuzz_state", "ub-overlong-exponent.bin" }, // the unreadable entry is left out, the rest loads
        { "fuzz_preset", "ub-overlong-exponent.bin" },
    };

    host->prepare (48000.0, 480);

    for (const auto& [target, name] : findings)
    {
        SCOPED_TRACE (juce::String (target) + "/" + name);
        juce::MemoryBlock blob;
        ASSERT_TRUE (juce::File (QUMA_FUZZ_SEEDS).getChildFile (target).getChildFile (name).loadFileAsData (blob));

        host->setState (blob);
        EXPECT_TRUE (playsASecondAudibly());
        processor().presetLoadCallback (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (playsASecondAudibly());

        for (auto* parameter : processor().getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);

        EXPECT_TRUE (savesOnlyNumbers (host->getState()));
    }
}

// Where a number's exponent is too long for the number reader, and that a text that holds no
// number is read no further than its end.
TEST (OutsideNumbersTest, OverlongExponentIsFoundOnlyInsideTheText)
{
    // The first character of this text is then made its end: nothing after it may count.
    juce::String endsAtOnce ("x1e1234567890");
    const_cast<char*> (endsAtOnce.toRawUTF8())[0] = 0;

    const std::pair<juce::String, bool> cases[] = {
        { "", false },
        { endsAtOnce, false },
        { "e", false },
        { "E", false },
        { "-", false },
        { "1e", false },
        { "1e-", false },
        { "e1234567890", false },   // no number before the exponent
        { "1e123456789", false },   // nine digits: the reader copes
        { "1e0000000001", false },  // leading zeros do not count
        { "1e1234567890", true },
        { "-.5E+1234567890", true },
        { "1.e4294967295", true },
    };

    for (const auto& [text, overlong] : cases)
        EXPECT_EQ (OutsideNumbers::hasOverlongExponent (text), overlong) << "\"" << text << "\"";
}
