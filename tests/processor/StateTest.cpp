// Host chunks, preset bytes and the stored default state.
#include "ProcessorFixture.h"
#include "PlatformPaths.h"
#include "StateLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
juce::MemoryBlock makeBlob (const juce::String& xml, std::optional<int> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (lengthField.value_or ((int) xml.getNumBytesAsUTF8()));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String blobText (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

juce::MemoryBlock readFixture (const char* name)
{
    juce::MemoryBlock block;
    juce::File (QUMA_TEST_FIXTURES).getChildFile (name).loadFileAsData (block);
    return block;
}

/** A name the file system takes (1 to 255 bytes, no NUL or '/', not "." or ".."), mostly of
    bytes that are no plain text. Half of them are characters that JUCE's decoder reads back as
    they are written (control characters, surrogates, U+FFFE, values beyond Unicode up to
    0x3FFFFF), so that a path made of them names the file; the other half any bytes (a lone
    continuation byte, a broken or overlong sequence, Latin-1). */
std::string randomName (std::mt19937& random)
{
    const auto below = [&random] (uint32_t n) { return random() % n; };
    const auto length = 1 + below (255);
    const bool characters = below (2) == 0;
    std::string name;

    while (name.size() < length)
    {
        if (! characters)
        {
            name += (char) (1 + below (255));
            continue;
        }

        // Control, ASCII, then two, three and four bytes of UTF-8 as JUCE's encoder spells them,
        // within Unicode and beyond.
        static constexpr uint32_t ranges[][2] = { { 1, 0x20 }, { 0x20, 0x80 }, { 0x80, 0x800 }, { 0x800, 0x10000 },
                                                  { 0x10000, 0x110000 }, { 0x110000, 0x400000 } };
        const auto& range = ranges[below (6)];
        const auto c = (juce::juce_wchar) (range[0] + below (range[1] - range[0]));
        char encoded[8] = {};
        juce::CharPointer_UTF8 (encoded).write (c);

        if (name.size() + std::strlen (encoded) > length)
            break;

        name += encoded;
    }

    if (name.empty())
        name = "x";

    std::replace (name.begin(), name.end(), '/', '_');
    return name == "." || name == ".." ? name + "_" : name;
}

/** The bytes of the file path that the state records for its current preset. */
std::string recordedPresetPath (juce::AudioProcessor& processor)
{
    TemplateEffectAudioProcessor::ScopedStateAccess access (dynamic_cast<TemplateEffectAudioProcessor&> (processor));
    const auto record = access.tree().getChildWithName (PresetManager::CurrPresetTreeId);
    return record[PresetManager::CurrPresetFileId].toString().toStdString();
}
}

using StateTest = ProcessorTest;

TEST_F (StateTest, BlobFormat)
{
    host->setParameter ("minMaxId", 70.0f);
    const auto blob = host->getState();

    ASSERT_GE (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (blob.getData()), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    EXPECT_EQ ((size_t) length, blob.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 1], 0);

    const auto text = blobText (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"minMaxId\" value=\"70")) << text;
}

TEST_F (StateTest, TweakPanelIsStoredClosedInPresetsOnly)
{
    auto& p = processor();
    auto state = p.parameterManager.apvts->state;
    state.setProperty ("adv_panel", true, nullptr);

    EXPECT_TRUE (blobText (host->getState()).contains ("adv_panel=\"1\""));

    p.presetManager->isSaving = true;
    const auto presetBlob = host->getState();
    p.presetManager->isSaving = false;

    EXPECT_TRUE (blobText (presetBlob).contains ("adv_panel=\"0\""));
    EXPECT_TRUE ((bool) state.getProperty ("adv_panel"));
}

TEST_F (StateTest, RejectedBlobsChangeNothing)
{
    host->setParameter ("attackId", 40.0f);
    const auto before = host->getState();
    const juce::String goodXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2><PARAM id=\"attackId\" value=\"5.0\"/></QUMA_2>";

    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock ("VC2!\0\0\0\0", 8),                                    // only a header
        makeBlob (goodXml, 0),                                                      // length 0
        makeBlob (goodXml, -5),                                                     // negative length
        makeBlob ("<?xml version=\"1.0\"?> <OTHER_PLUGIN/>"),                      // foreign root
        makeBlob ("this is no xml at all"),
        juce::MemoryBlock ("XXXX\x10\0\0\0<QUMA_2/>       ", 25),                   // wrong magic
    };

    for (const auto& blob : cases)
    {
        host->setState (blob);
        EXPECT_NEAR (host->getParameter ("attackId"), 40.0f, 1e-4);
        EXPECT_EQ (host->getState(), before);
    }
}

TEST_F (StateTest, RootTagIsComparedIgnoringCase)
{
    host->setState (makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <quma_2><PARAM id=\"attackId\" value=\"5.0\"/></quma_2>"));
    EXPECT_NEAR (host->getParameter ("attackId"), 5.0f, 1e-4);
    EXPECT_EQ (processor().parameterManager.apvts->state.getType().toString(), "quma_2");
}

TEST_F (StateTest, MissingParametersTakeTheirDefaults)
{
    host->setParameter ("releaseId", 500.0f);
    host->setState (makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2><PARAM id=\"attackId\" value=\"5.0\"/></QUMA_2>"));
    EXPECT_NEAR (host->getParameter ("releaseId"), 80.0f, 1e-3);
}

TEST_F (StateTest, PresetLoadKeepsScaleHelpAndOversampling)
{
    auto& p = processor();
    auto state = p.parameterManager.apvts->state;
    host->setParameter ("oversampleId", 0.0f);
    state.setProperty ("scale_fac_id", 1.25, nullptr);
    state.setProperty (p.helpID, true, nullptr);

    const auto blob = makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2 scale_fac_id=\"0.5\" helpID=\"0\" adv_panel=\"0\">"
                                "<PARAM id=\"oversampleId\" value=\"2.0\"/><PARAM id=\"minMaxId\" value=\"90.0\"/></QUMA_2>");
    p.presetLoadCallback (blob.getData(), (int) blob.getSize());

    state = p.parameterManager.apvts->state;
    EXPECT_NEAR (host->getParameter ("minMaxId"), 90.0f, 1e-3);
    EXPECT_EQ (host->getParameter ("oversampleId"), 0.0f);
    EXPECT_DOUBLE_EQ ((double) state.getProperty ("scale_fac_id"), 1.25);
    EXPECT_TRUE ((bool) state.getProperty (p.helpID));

    // Unreadable preset bytes still restore the kept values, and change nothing else.
    const juce::MemoryBlock junk ("junk", 4);
    p.presetLoadCallback (junk.getData(), (int) junk.getSize());
    EXPECT_NEAR (host->getParameter ("minMaxId"), 90.0f, 1e-3);
}

TEST_F (StateTest, FirstRunStoresTheFreshStateAsDefault)
{
    auto& p = processor();
    const auto settings = PlatformPaths::getSettingsFile();
    ASSERT_TRUE (settings.existsAsFile());

    juce::FileInputStream in (settings);
    const auto stored = juce::ValueTree::readFromStream (in);
    ASSERT_EQ (stored.getType().toString(), "preferences");
    ASSERT_EQ (stored.getNumChildren(), 1);
    const auto copy = stored.getChild (0);
    EXPECT_EQ (copy.getType().toString(), "QUMA_2");
    EXPECT_EQ (copy.getNumChildren(), 17);
    EXPECT_EQ (copy.getNumProperties(), 0);

    // Applied later, it gives every parameter its default.
    auto* parameters = &p.getParameters();
    for (const auto& child : copy)
    {
        EXPECT_EQ (child.getType().toString(), "PARAM");
        if (! child.hasProperty ("value"))
            continue;

        for (auto* param : *parameters)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            if (ranged->paramID == child["id"].toString())
            {
                EXPECT_NEAR ((float) child["value"], ranged->convertFrom0to1 (ranged->getDefaultValue()), 1e-3);
            }
        }
    }

    EXPECT_FALSE (p.parameterManager.apvts->state.hasProperty ("scale_fac_id"));
}

TEST_F (StateTest, ResetWithTheFirstRunDefault)
{
    auto& p = processor();
    auto state = p.parameterManager.apvts->state;
    host->setParameter ("ratioId", 3.0f);
    state.setProperty ("adv_panel", true, nullptr);
    state.setProperty (p.helpID, true, nullptr);
    state.getOrCreateChildWithName ("Curr_Preset", nullptr).setProperty ("Curr_Cat", "User", nullptr);

    p.loadFromDefault();

    EXPECT_NEAR (host->getParameter ("ratioId"), 12.0f, 1e-4);
    EXPECT_FALSE (state.hasProperty ("adv_panel"));
    EXPECT_FALSE (state.hasProperty (p.helpID));
    EXPECT_FALSE (state.getChildWithName ("Curr_Preset").isValid());
    EXPECT_EQ ((double) state.getProperty ("scale_fac_id"), 0.9300000071525574);
}

TEST_F (StateTest, SaveAsDefaultAndANewInstance)
{
    auto& p = processor();
    host->setParameter ("attackId", 77.0f);
    p.parameterManager.apvts->copyState(); // the values reach the tree as the framework's timer would copy them
    p.parameterManager.apvts->state.setProperty (p.helpID, true, nullptr);
    p.parameterManager.apvts->state.setProperty ("scale_fac_id", 1.5, nullptr);

    p.saveAsDefault();
    p.saveAsDefault();

    {
        juce::FileInputStream in (PlatformPaths::getSettingsFile());
        const auto stored = juce::ValueTree::readFromStream (in);
        ASSERT_EQ (stored.getNumChildren(), 1);
        EXPECT_TRUE (stored.getChild (0).isEquivalentTo (p.parameterManager.apvts->state));
    }

    HostStandIn second;
    auto& q = dynamic_cast<TemplateEffectAudioProcessor&> (second.getProcessor());
    EXPECT_NEAR (second.getParameter ("attackId"), 77.0f, 1e-4);
    EXPECT_TRUE ((bool) q.parameterManager.apvts->state.getProperty (q.helpID));
    EXPECT_EQ ((double) q.parameterManager.apvts->state.getProperty ("scale_fac_id"), 0.9300000071525574);
}

TEST_F (StateTest, SavedFixturesStillLoad)
{
    // Chunks saved by earlier builds must keep restoring the same settings.
    host->setState (readFixture ("state-v1.2.0.bin"));
    EXPECT_NEAR (host->getParameter ("minMaxId"), 72.5f, 1e-3);
    EXPECT_NEAR (host->getParameter ("ratioId"), 4.0f, 1e-3);
    EXPECT_NEAR (host->getParameter ("attackId"), 12.0f, 1e-3);
    EXPECT_NEAR (host->getParameter ("hiPreserveId"), 8000.0f, 0.5f);
    EXPECT_EQ (host->getParameter ("oversampleId"), 2.0f);
    EXPECT_EQ (host->getParameter ("bypass"), 0.0f);
}

TEST_F (StateTest, TextThatIsNotUtf8IsRefusedBeforeParsing)
{
    // A close tag followed by broken multi-byte sequences once made the XML parser read past
    // the end of the text.
    host->setParameter ("attackId", 40.0f);
    const auto before = host->getState();

    juce::MemoryOutputStream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2><PARAM id=\"attackId\" value=\"5.0\"/></QUMA_2";
    for (int i = 0; i < 30; ++i)
        xml.writeByte ((char) 0xce);
    xml.writeByte ('>');

    juce::MemoryOutputStream blob;
    blob.write ("VC2!", 4);
    blob.writeInt ((int) xml.getDataSize());
    blob.write (xml.getData(), xml.getDataSize());
    blob.writeByte (0);
    host->setState (blob.getMemoryBlock());

    EXPECT_NEAR (host->getParameter ("attackId"), 40.0f, 1e-4);
    EXPECT_EQ (host->getState(), before);
}

TEST_F (StateTest, TextTheXmlParserCannotReadSafelyChangesNothing)
{
    // Each of these once hung the plug-in (or, nested deep enough, overflowed its stack) inside
    // the XML parser, through a host chunk as well as through a preset file, or timed out while
    // fuzzing, or held more than a state may (their cost grew faster than their size, or, for a
    // binary value of absurd size, ran out of memory).
    const auto seed = [] (const char* target, const char* name)
    {
        juce::MemoryBlock block;
        juce::File (QUMA_FUZZ_SEEDS).getChildFile (target).getChildFile (name).loadFileAsData (block);
        return block;
    };

    const auto fixture = blobText (readFixture ("state-v1.2.0.bin"));
    const auto intoRoot = [&fixture] (const juce::String& insert)
    {
        const auto at = fixture.indexOf ("<PARAM");
        return makeBlob (fixture.substring (0, at) + insert + fixture.substring (at));
    };

    const auto onRoot = [&fixture] (const juce::String& attributes)
    {
        const auto at = fixture.indexOf ("<QUMA_2") + 7;
        return makeBlob (fixture.substring (0, at) + attributes + fixture.substring (at));
    };

    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    juce::String manyAttributes;

    for (int i = 0; i <= StateLimits::maxPropertiesOnANode; ++i)
        manyAttributes << " a" << i << "=\"1\"";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "damaged preset file", seed ("fuzz_preset", "hang-damaged-preset.bin") },
        { "instruction in content", seed ("fuzz_state", "hang-instruction-in-content.bin") },
        { "entity holding an instruction", seed ("fuzz_state", "hang-entity-with-instruction.bin") },
        { "damaged root tag", seed ("fuzz_state", "timeout-damaged-root-tag.bin") },
        { "instruction after text in a child", intoRoot ("<b>x<?q?> y</b>") },
        { "deep nesting", intoRoot (deep) },
        { "text beyond the size cap", onRoot (" junk=\"" + juce::String::repeatedString ("a", (int) StateLimits::maxTextBytes) + "\"") },
        { "references beyond the bound", onRoot (" junk=\"" + juce::String::repeatedString (juce::String::repeatedString ("a", 300) + "&amp;", 2048) + "\"") },
        { "attributes on the root beyond the bound", onRoot (manyAttributes) },
        { "elements beyond the bound", intoRoot (juce::String::repeatedString ("<e/>", StateLimits::maxNodes)) },
        { "binary value larger than its text", onRoot (" base64:junk=\"50000000.AAAA\"") },
    };

    auto& p = processor();
    host->setParameter ("attackId", 40.0f);
    p.parameterManager.apvts->state.setProperty ("scale_fac_id", 1.25, nullptr);
    p.parameterManager.apvts->state.setProperty (p.helpID, true, nullptr);
    const auto before = host->getState();

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        ASSERT_GT (blob.getSize(), 9u);

        host->setState (blob);
        EXPECT_EQ (host->getState(), before);

        p.presetLoadCallback (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (host->getState(), before);
    }
}

TEST_F (StateTest, WhatThePluginWritesLoadsAndSavesBackByteForByte)
{
    auto& p = processor();
    auto state = p.parameterManager.apvts->state;
    host->setParameter ("ratioId", 3.0f);
    state.setProperty ("adv_panel", true, nullptr);
    state.getOrCreateChildWithName ("Curr_Preset", nullptr)
        .setProperty ("Curr_File", juce::String (juce::CharPointer_UTF8 ("/tmp/a&b <c> \"d\" 'e' \xc3\xbc \xe2\x82\xac\ttab\nline.zubo")), nullptr)
        .setProperty ("Curr_Cat", "R&B", nullptr);
    const auto written = host->getState();

    // What is read from a blob is written back to the same bytes.
    for (const auto& blob : { written, readFixture ("state-v1.2.0.bin"), readFixture ("Gentle Glue.zubo"),
                              readFixture ("state-name-with-control-character.bin"),
                              readFixture ("preset-name-with-control-character.zubo") })
    {
        const auto xml = TemplateEffectAudioProcessor::parseStateBlob (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock back;
        juce::AudioProcessor::copyXmlToBinary (*xml, back);
        EXPECT_EQ (blobText (back), blobText (blob));
        EXPECT_EQ (back, blob);
    }

    // And a chunk the plug-in wrote comes out of another instance unchanged.
    HostStandIn other;
    other.setState (written);
    EXPECT_EQ (other.getState(), written);
}

// JUCE writes characters of a name that XML forbids as references XML forbids too ("&#1;").
// A preset so named loads, and a host's chunk that records it as current restores the settings in
// a new instance, with the path recorded byte for byte.
TEST_F (StateTest, PresetNamesWithCharactersXmlForbidsSaveLoadAndRestore)
{
    std::vector<juce::juce_wchar> characters;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        characters.push_back (c);
    for (const juce::juce_wchar c : { 0xd800, 0xdfff, 0xfffe, 0xffff }) // a juce::String holds these as well
        characters.push_back (c);

    auto& manager = *processor().presetManager;

    for (const auto c : characters)
    {
        const auto file = PlatformPaths::getPresetFolder().getChildFile ("User")
                              .getChildFile ("Lead" + juce::String::charToString (c) + "Ctl.zubo");
        const auto path = file.getFullPathName().toStdString();
        SCOPED_TRACE (testing::Message() << "character " << (int) c);

        host->setParameter ("attackId", 140.0f);
        ASSERT_TRUE (manager.savePreset (file).wasOk());
        const auto chunk = host->getState();

        host->setParameter ("attackId", 50.0f);
        manager.loadPreset ({ file, PresetManager::UserCat });
        EXPECT_NEAR (host->getParameter ("attackId"), 140.0f, 1e-3);

        HostStandIn other;
        other.setState (chunk);
        EXPECT_NEAR (other.getParameter ("attackId"), 140.0f, 1e-3);
        EXPECT_EQ (recordedPresetPath (other.getProcessor()), path);
        EXPECT_EQ (other.getState(), chunk);

        file.deleteFile();
    }
}

// Saved by earlier builds, which wrote such references as they do now.
TEST_F (StateTest, SavedStatesNamingPresetsWithCharactersXmlForbidsLoad)
{
    const std::tuple<const char*, float, const char*> cases[] = {
        { "state-name-with-control-character.bin", 140.0f, "/home/user/.local/share/ZUBO Audio/presets/QUMA-2/User/Gr\x0cn Bus.zubo" },
        { "preset-name-with-control-character.zubo", 120.0f, "/home/user/.local/share/ZUBO Audio/presets/QUMA-2/User/Lead\x01" "Ctl.zubo" },
    };

    for (const auto& [fixture, attack, recorded] : cases)
    {
        SCOPED_TRACE (fixture);
        const auto blob = readFixture (fixture);

        host->setState (blob);
        EXPECT_NEAR (host->getParameter ("attackId"), attack, 1e-3);
        EXPECT_EQ (recordedPresetPath (host->getProcessor()), recorded);

        host->setParameter ("attackId", 50.0f);
        processor().presetLoadCallback (blob.getData(), (int) blob.getSize());
        EXPECT_NEAR (host->getParameter ("attackId"), attack, 1e-3);
    }
}

TEST_F (StateTest, OddButWellFormedStatesLoadAndSaveAgain)
{
    // Found by fuzzing: roots nested in roots with text between them. The parser reads it;
    // loading it must return, and what the plug-in saves afterwards must load again.
    juce::MemoryBlock odd;
    juce::File (QUMA_FUZZ_SEEDS).getChildFile ("fuzz_preset/timeout-nested-roots-with-text.bin").loadFileAsData (odd);
    ASSERT_NE (TemplateEffectAudioProcessor::parseStateBlob (odd.getData(), (int) odd.getSize()), nullptr);

    auto& p = processor();
    const std::function<void()> loads[] = {
        [&] { host->setState (odd); },
        [&] { p.presetLoadCallback (odd.getData(), (int) odd.getSize()); },
    };

    for (const auto& load : loads)
    {
        load();
        const auto saved = host->getState();
        EXPECT_NE (TemplateEffectAudioProcessor::parseStateBlob (saved.getData(), (int) saved.getSize()), nullptr)
            << blobText (saved);
    }
}

// Whatever bytes name a preset file and its folder, a preset loaded by that path (from the
// command line, a desktop dialog) leaves a state that another instance reads back with the same
// settings, recording the same path. JUCE reads a name that is not UTF-8 into characters of its
// own, up to 0x3FFFFF, and writes those beyond Unicode as references too.
TEST_F (StateTest, APresetLoadedByAnyPathRestoresInAnotherInstance)
{
    auto& manager = *processor().presetManager;
    const auto base = TestSupport::getDataFolder().getChildFile ("by path").getFullPathName().toStdString();
    ASSERT_EQ (::mkdir (base.c_str(), 0755), 0);

    host->setParameter ("attackId", 140.0f);
    host->setParameter ("ratioId", 3.0f);
    const auto preset = host->getState();

    HostStandIn other;
    const auto otherBefore = other.getState();
    std::mt19937 random (25);

    for (int n = 0; n < 300; ++n)
    {
        const auto folder = base + "/" + randomName (random);
        const auto path = folder + "/" + randomName (random);
        SCOPED_TRACE (juce::String::toHexString (path.data(), (int) path.size()));

        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, preset.getData(), preset.getSize()), (ssize_t) preset.getSize());
        ::close (fd);

        // The path as JUCE makes it of the bytes: it may name another file, or none.
        const juce::File file (juce::String (juce::CharPointer_UTF8 (path.c_str())));
        host->setParameter ("attackId", 50.0f);
        host->setParameter ("ratioId", 8.0f);

        if (file.existsAsFile())
            manager.loadPreset ({ file, manager.getCatFromLocation (file) });

        other.setState (otherBefore);
        other.setState (host->getState());

        for (const auto& [id, record] : processor().parameterManager.params)
            EXPECT_EQ (other.getParameter (id), host->getParameter (id)) << id;

        EXPECT_EQ (recordedPresetPath (other.getProcessor()), recordedPresetPath (host->getProcessor()));

        ::unlink (path.c_str());
        ::rmdir (folder.c_str());
    }
}

// An input that the plug-in accepts, inside every bound, may hold what JUCE's writer spells
// several times longer (a character beyond ASCII becomes a reference of up to 8 bytes), or lack
// what the plug-in adds to a state (its parameters, its help switch), so that written again it
// would lie beyond a bound. Whatever the plug-in accepted (from a preset, a host's chunk, the
// settings file), what it writes afterwards (a host's chunk, a preset, the stored default) reads
// back in a new instance with the same settings.
TEST_F (StateTest, WhatThePluginWritesAfterAnyAcceptedInputReadsBack)
{
    const auto own = blobText (host->getState());
    const auto onRoot = [&own] (const juce::String& attributes)
    {
        const auto at = own.indexOf ("<QUMA_2") + 7;
        return makeBlob (own.substring (0, at) + attributes + own.substring (at));
    };

    ASSERT_EQ (processor().parameterManager.apvts->state.getNumProperties(), 0);
    juce::String attributes;

    for (int i = 0; i < StateLimits::maxPropertiesOnANode; ++i)
        attributes << " a" << i << "=\"1\"";

    const auto han = [] (int count) { return juce::String::repeatedString (juce::String::charToString (0x4e2d), count); };

    const auto settingsWithADefaultHolding = [fresh = processor().parameterManager.apvts->copyState()] (const juce::String& junk)
    {
        juce::ValueTree settings ("preferences");
        settings.appendChild (fresh.createCopy().setProperty ("junk", junk, nullptr), nullptr);
        juce::MemoryOutputStream out;
        settings.writeToStream (out);
        return out.getMemoryBlock();
    };

    enum class Way
    {
        preset,
        chunk,
        settingsFile
    };

    const struct
    {
        const char* what;
        Way way;
        juce::MemoryBlock input;
    } cases[] = {
        { "a preset whose root has an unknown attribute of 12,000 x U+4E2D", Way::preset, onRoot (" junk=\"" + han (12000) + "\"") },
        { "a preset with as many attributes on its root as a state may hold", Way::preset, onRoot (attributes) },
        { "a chunk of as many elements as a state may hold, without parameters", Way::chunk,
          makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUMA_2>"
                    + juce::String::repeatedString ("<e/>", StateLimits::maxNodes - 1) + "</QUMA_2>") },
        { "a settings file whose stored default holds 2 MiB", Way::settingsFile,
          settingsWithADefaultHolding (juce::String::repeatedString ("a", 2 * 1024 * 1024)) },
        { "a settings file whose stored default holds 300,000 x U+4E2D", Way::settingsFile, settingsWithADefaultHolding (han (300000)) },
    };

    /** Restores what the instance writes as a host's chunk in a new instance, which must then
        have every parameter of the first. */
    const auto expectChunkReadsBack = [] (HostStandIn& from)
    {
        HostStandIn other;
        other.setParameter ("attackId", 10.0f);
        other.setState (from.getState());

        for (const auto& [id, record] : dynamic_cast<TemplateEffectAudioProcessor&> (from.getProcessor()).parameterManager.params)
            EXPECT_EQ (other.getParameter (id), from.getParameter (id)) << id;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.reset();
        TestSupport::clearDataFolder();

        if (c.way == Way::settingsFile)
        {
            const auto settings = PlatformPaths::getSettingsFile();
            ASSERT_TRUE (settings.getParentDirectory().createDirectory());
            ASSERT_TRUE (settings.replaceWithData (c.input.getData(), c.input.getSize()));
        }

        host = std::make_unique<HostStandIn>();
        auto& manager = *processor().presetManager;
        const auto pack = PlatformPaths::getPresetFolder().getChildFile ("Pack/Loaded.zubo");

        if (c.way == Way::preset)
        {
            ASSERT_TRUE (pack.getParentDirectory().createDirectory());
            ASSERT_TRUE (pack.replaceWithData (c.input.getData(), c.input.getSize()));
            ASSERT_TRUE (manager.loadPreset ({ pack, "Pack" }).wasOk());
        }
        else if (c.way == Way::chunk)
        {
            ASSERT_NE (TemplateEffectAudioProcessor::parseStateBlob (c.input.getData(), (int) c.input.getSize()), nullptr);
            host->setState (c.input);
        }

        host->setParameter ("attackId", 44.0f);

        // A host's chunk.
        expectChunkReadsBack (*host);

        // A preset.
        const auto saved = PlatformPaths::getPresetFolder().getChildFile ("User/Saved.zubo");
        ASSERT_TRUE (manager.savePreset (saved).wasOk());

        {
            HostStandIn other;
            other.setParameter ("attackId", 10.0f);
            const auto loaded = dynamic_cast<TemplateEffectAudioProcessor&> (other.getProcessor()).presetManager->loadFromFile ({ saved, PresetManager::UserCat });
            EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
            EXPECT_EQ (other.getParameter ("attackId"), 44.0f);
        }

        // The stored default, which a new instance starts from and writes again.
        ASSERT_TRUE (processor().saveAsDefault().wasOk());
        HostStandIn next;
        EXPECT_EQ (next.getParameter ("attackId"), 44.0f);
        expectChunkReadsBack (next);
    }
}

// A current preset recorded by a path longer than the system takes, or in a category longer than
// a folder's name, is none that the plug-in recorded: it counts as no record, whether it comes in
// a host's chunk or is put into the state, and never becomes a file (JUCE's clean-up of a path
// takes time growing with the square of its length: minutes for 1 MiB, with the state held).
TEST_F (StateTest, ARecordLongerThanThePluginWritesCountsAsNone)
{
    auto& p = processor();
    auto& manager = *p.presetManager;
    const auto named = PlatformPaths::getPresetFolder().getChildFile ("User/Named.zubo");
    const auto current = PlatformPaths::getPresetFolder().getChildFile ("User/Current.zubo");
    ASSERT_TRUE (manager.savePreset (named).wasOk());
    ASSERT_TRUE (manager.savePreset (current).wasOk());

    // Each names the preset "Named" once JUCE has cleaned the path up.
    const auto path = named.getFullPathName().substring (1);
    const auto beyond = (int) StateLimits::maxRecordedPathBytes;
    const std::pair<juce::String, juce::String> records[] = {
        { "/" + juce::String::repeatedString ("./", beyond / 2) + path, "User" },
        { juce::String::repeatedString ("/", beyond) + path, "User" },
        { "/" + path, juce::String::repeatedString ("U", (int) StateLimits::maxRecordedCategoryBytes + 1) },
    };

    const auto chunkRecording = [&p] (const juce::String& file, const juce::String& category)
    {
        auto state = p.parameterManager.apvts->copyState();
        state.getOrCreateChildWithName (PresetManager::CurrPresetTreeId, nullptr)
            .setProperty (PresetManager::CurrPresetFileId, file, nullptr)
            .setProperty (PresetManager::CurrPresetCatId, category, nullptr);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
        return blob;
    };

    for (const auto& [file, category] : records)
    {
        SCOPED_TRACE (juce::String (file.getNumBytesAsUTF8()) + " bytes in category " + category.substring (0, 8));

        ASSERT_TRUE (manager.loadPreset ({ current, PresetManager::UserCat }).wasOk());
        host->setState (chunkRecording (file, category));
        EXPECT_EQ (manager.getCurrentPreset().file, current);
        EXPECT_FALSE (p.parameterManager.apvts->state.getChildWithName (PresetManager::CurrPresetTreeId).isValid());

        ASSERT_TRUE (manager.loadPreset ({ current, PresetManager::UserCat }).wasOk());
        {
            TemplateEffectAudioProcessor::ScopedStateAccess access (p);
            access.tree().getChildWithName (PresetManager::CurrPresetTreeId)
                .setProperty (PresetManager::CurrPresetCatId, category, nullptr)
                .setProperty (PresetManager::CurrPresetFileId, file, nullptr);
        }
        EXPECT_EQ (manager.getCurrentPreset().file, current);
    }
}

// A stored default that leaves parameters out (kept by hand, or by another program) resets them
// to their defaults, as a restored chunk does: a state written after a reset then holds every
// parameter and reads back with the same settings.
TEST_F (StateTest, AResetToAStoredDefaultWithoutSomeParametersReadsBack)
{
    juce::ValueTree stored ("QUMA_2");
    stored.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "attackId", nullptr).setProperty ("value", 44.0, nullptr), nullptr);
    juce::ValueTree settings ("preferences");
    settings.appendChild (stored, nullptr);

    host.reset();
    TestSupport::clearDataFolder();
    const auto file = PlatformPaths::getSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        juce::FileOutputStream out (file);
        settings.writeToStream (out);
    }

    host = std::make_unique<HostStandIn>();
    host->setParameter ("ratioId", 3.0f);
    processor().loadFromDefault();

    EXPECT_EQ (host->getParameter ("ratioId"), 12.0f);

    HostStandIn other;
    other.setParameter ("ratioId", 5.0f);
    other.setState (host->getState());

    for (const auto& [id, record] : processor().parameterManager.params)
        EXPECT_EQ (other.getParameter (id), host->getParameter (id)) << id;
}
