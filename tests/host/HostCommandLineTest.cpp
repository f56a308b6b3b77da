// The quma-host command line: what it prints, writes and refuses.
#include "DeadlockWatchdog.h"
#include "HostStandIn.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs quma-host with the arguments, behind the launcher when one is given (a command that
    ends in running what follows it). */
RunResult runHost (const juce::StringArray& args, const juce::StringArray& launcher = {})
{
    juce::StringArray command (launcher);
    command.add (QUMA_HOST_EXE);
    command.addArray (args);

    // Started and waited for here rather than through juce::ChildProcess, which reports a
    // process killed by a signal (a crash, or a sanitizer's abort) as an exit code of 0.
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    RunResult result;
    int output[2];

    if (::pipe2 (output, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDERR_FILENO);

    pid_t pid = -1;
    const auto spawned = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (output[1]);

    std::string printed;
    char buffer[4096];

    for (ssize_t got; spawned == 0 && ((got = ::read (output[0], buffer, sizeof (buffer))) > 0 || (got < 0 && errno == EINTR));)
        printed.append (buffer, (size_t) juce::jmax ((ssize_t) 0, got));

    ::close (output[0]);
    int status = 0;

    if (spawned != 0 || ::waitpid (pid, &status, 0) != pid)
        return result;

    result.output = juce::String::fromUTF8 (printed.data(), (int) printed.size());
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return result;
}

juce::File writeTestWav (const juce::File& file, int bitsPerSample, int numChannels, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, (int) sampleRate / 2);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (i * 0.03));

    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.release(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

class HostCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { TestSupport::clearDataFolder(); }
    juce::File dir = TestSupport::getDataFolder();
};
}

TEST_F (HostCommandLineTest, ListsParametersInHostOrder)
{
    const auto r = runHost ({ "params" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    const auto lines = juce::StringArray::fromLines (r.output.trim());
    ASSERT_EQ (lines.size(), 17);
    EXPECT_TRUE (lines[0].startsWith ("0\tbypass\tbypass\tdefault OFF"));
    EXPECT_TRUE (lines[12].startsWith ("12\thiPreserveId\thi preserve\tdefault 20.0kHz"));
    EXPECT_TRUE (lines[16].startsWith ("16\ttransientBoostId\tpunch"));
}

TEST_F (HostCommandLineTest, RendersEveryInputFormatToFloatOfTheSameLength)
{
    struct Case { int bits; int channels; double rate; };
    const Case cases[] = { { 16, 2, 44100.0 }, { 24, 1, 48000.0 }, { 32, 2, 96000.0 } };

    for (const auto& c : cases)
    {
        const auto in = writeTestWav (dir.getChildFile ("in.wav"), c.bits, c.channels, c.rate);
        const auto out = dir.getChildFile ("out.wav");
        const auto r = runHost ({ "render", "--in", in.getFullPathName(), "--out", out.getFullPathName(),
                                  "--block", "300", "--set", "oversampleId=4x", "--set", "minMaxId=70" });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("latency:")) << r.output;
        EXPECT_TRUE (r.output.contains ("output peak:")) << r.output;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) c.rate / 2);
    }
}

TEST_F (HostCommandLineTest, LatencyIsCompensated)
{
    // With the wet share at 0 the plug-in passes the input (through the oversampling filters):
    // the rendered output must line up with the input, not lag behind it.
    juce::AudioBuffer<float> impulse (2, 4800);
    impulse.clear();
    impulse.setSample (0, 1000, 0.5f);
    impulse.setSample (1, 1000, 0.5f);

    HostStandIn host;
    host.setParameter ("dryWetId", 0.0f);
    host.setParameter ("oversampleId", 2.0f);
    const auto result = host.render (impulse, 48000.0, 256);
    EXPECT_GT (result.latency, 0);

    int peakIndex = 0;
    for (int i = 0; i < result.output.getNumSamples(); ++i)
        if (std::abs (result.output.getSample (0, i)) > std::abs (result.output.getSample (0, peakIndex)))
            peakIndex = i;

    EXPECT_NEAR (peakIndex, 1000, 2);
}

TEST_F (HostCommandLineTest, RefusesBadInputWithAMessage)
{
    const auto good = writeTestWav (dir.getChildFile ("good.wav"), 16, 2, 44100.0);
    const auto garbage = dir.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not a wav file");
    const auto out = dir.getChildFile ("x.wav").getFullPathName();

    const juce::StringArray cases[] = {
        { "render", "--in", dir.getChildFile ("missing.wav").getFullPathName(), "--out", out },
        { "render", "--in", garbage.getFullPathName(), "--out", out },
        { "render", "--in", good.getFullPathName(), "--out", out, "--set", "noSuchId=3" },
        { "render", "--in", good.getFullPathName(), "--out", out, "--block", "abc" },
        { "render", "--in", good.getFullPathName(), "--out", out, "--set", "minMaxId" },
        { "render", "--in", good.getFullPathName(), "--out", out, "--set", "minMaxId=lots" },
        { "render", "--in", good.getFullPathName(), "--out", out, "--set", "bypass=on" },
        { "render", "--in", good.getFullPathName(), "--out", out, "--set", "attackId=1e999" },
        { "render", "--in", good.getFullPathName() },
        { "frobnicate" },
    };

    for (const auto& args : cases)
    {
        const auto r = runHost (args);
        EXPECT_NE (r.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_TRUE (r.output.contains ("quma-host") || r.output.contains ("usage")) << r.output;
    }
}

TEST_F (HostCommandLineTest, PresetSaveListAndRenderWithState)
{
    const auto presets = dir.getChildFile ("ZUBO Audio/presets/QUMA-2");

    auto r = runHost ({ "preset", "save", "Drums/Glue", "--set", "minMaxId=77", "--set", "oversampleId=4x" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    ASSERT_TRUE (presets.getChildFile ("Drums/Glue.zubo").existsAsFile());

    r = runHost ({ "preset", "list" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("Drums\tGlue\t")) << r.output;

    // Render with the preset, then with the state that render wrote: same settings both times.
    const auto in = writeTestWav (dir.getChildFile ("in.wav"), 16, 2, 44100.0);
    const auto state = dir.getChildFile ("state.bin");
    r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("a.wav").getFullPathName(),
                   "--preset", presets.getChildFile ("Drums/Glue.zubo").getFullPathName(),
                   "--state-out", state.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    juce::MemoryBlock blob;
    ASSERT_TRUE (state.loadFileAsData (blob));
    HostStandIn host;
    host.setState (blob);
    EXPECT_NEAR (host.getParameter ("minMaxId"), 77.0f, 1e-3);
    EXPECT_EQ (host.getParameter ("oversampleId"), 0.0f); // a preset keeps the oversampling setting

    r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("b.wav").getFullPathName(),
                   "--state-in", state.getFullPathName() });
    EXPECT_EQ (r.exitCode, 0) << r.output;

    // Anything that is not a state of this plug-in is refused.
    r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("c.wav").getFullPathName(),
                   "--state-in", in.getFullPathName() });
    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("not a saved state")) << r.output;

    r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("c.wav").getFullPathName(),
                   "--preset", dir.getChildFile ("missing.zubo").getFullPathName() });
    EXPECT_NE (r.exitCode, 0);
}

// A preset whose load fails stops the render with the load's reason: a file named like a preset
// that holds no state of this plug-in.
TEST_F (HostCommandLineTest, APresetThatDoesNotLoadStopsTheRenderWithTheReason)
{
    const auto in = writeTestWav (dir.getChildFile ("in.wav"), 16, 2, 44100.0);
    const auto notes = dir.getChildFile ("Notes.zubo");
    ASSERT_TRUE (notes.replaceWithText ("Notes for the mix, not a preset.\n"));

    const auto r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("out.wav").getFullPathName(),
                              "--preset", notes.getFullPathName() });

    EXPECT_TRUE (r.exitCode == 1 && r.output.contains ("cannot load preset '" + notes.getFullPathName() + "': it is not a preset of this plug-in"))
        << r.exitCode << ": " << r.output;
}

// A preset that is a FIFO is refused at once, with the reason, rather than waited on for a writer.
TEST_F (HostCommandLineTest, APresetThatIsNoRegularFileIsRefusedAtOnce)
{
    const auto in = writeTestWav (dir.getChildFile ("in.wav"), 16, 2, 44100.0);
    const auto fifo = dir.getChildFile ("Fifo.zubo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (120), "quma-host waited for a writer of a FIFO preset");
    const auto r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("out.wav").getFullPathName(),
                              "--preset", fifo.getFullPathName() });

    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("not a regular file")) << r.output;
}

TEST_F (HostCommandLineTest, SavedPresetFixtureStillLoads)
{
    const auto fixture = juce::File (QUMA_TEST_FIXTURES).getChildFile ("Gentle Glue.zubo");
    const auto target = dir.getChildFile ("ZUBO Audio/presets/QUMA-2/Bus/Gentle Glue.zubo");
    target.getParentDirectory().createDirectory();
    ASSERT_TRUE (fixture.copyFileTo (target));

    HostStandIn host;
    auto& processor = dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());
    processor.presetManager->loadPreset (PresetManager::Preset (target, "Bus"));

    EXPECT_NEAR (host.getParameter ("minMaxId"), 35.0f, 1e-3);
    EXPECT_NEAR (host.getParameter ("ratioId"), 6.0f, 1e-3);
    EXPECT_NEAR (host.getParameter ("transientBoostId"), 50.0f, 1e-3);
    EXPECT_EQ (host.getParameter ("oversampleId"), 0.0f);

    const auto current = processor.parameterManager.apvts->state.getChildWithName ("Curr_Preset");
    EXPECT_EQ (current["Curr_File"].toString(), target.getFullPathName());
    EXPECT_EQ (current["Curr_Cat"].toString(), "Bus");
}

// A save that does not happen says why and exits non-zero, and the preset keeps its old bytes:
// a preset locked against changes (chattr +i), and a disk with no room (every write past the
// start of a file fails, as the shell's "ulimit -f 0" makes it).
TEST_F (HostCommandLineTest, AFailedPresetSaveSaysWhyAndKeepsThePreset)
{
    struct Case
    {
        const char* name;
        bool locked;
        juce::StringArray launcher;
        const char* reason;
    };

    const Case cases[] = {
        { "locked preset", true, {}, "locked" },
        { "full disk", false, { "bash", "-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\"" }, "too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestSupport::clearDataFolder();
        const auto preset = dir.getChildFile ("ZUBO Audio/presets/QUMA-2/User/Kept.zubo");

        auto r = runHost ({ "preset", "save", "User/Kept", "--set", "attackId=10" });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        juce::MemoryBlock before;
        ASSERT_TRUE (preset.loadFileAsData (before));

        if (c.locked && ! TestSupport::setImmutable (preset, true))
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": this machine cannot lock a file\n";
            continue;
        }

        r = runHost ({ "preset", "save", "User/Kept", "--set", "attackId=99" }, c.launcher);

        if (c.locked)
            TestSupport::setImmutable (preset, false);

        EXPECT_NE (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("cannot save '" + preset.getFullPathName() + "'")) << r.output;
        EXPECT_TRUE (r.output.contains (c.reason)) << r.output;
        EXPECT_FALSE (r.output.contains ("saved preset")) << r.output;

        juce::MemoryBlock after;
        EXPECT_TRUE (preset.loadFileAsData (after));
        EXPECT_EQ (after, before);
    }
}

// Whatever the stored default held that the plug-in accepted, a preset saved from the command line
// loads again: a settings file whose stored default holds 2 MiB of text, or 300,000 characters
// that JUCE's writer spells eight bytes long each.
TEST_F (HostCommandLineTest, ASavedPresetLoadsAgainWhateverTheStoredDefaultHeld)
{
    for (const auto& junk : { juce::String::repeatedString ("a", 2 * 1024 * 1024),
                              juce::String::repeatedString (juce::String::charToString (0x4e2d), 300000) })
    {
        SCOPED_TRACE (junk.getNumBytesAsUTF8());
        TestSupport::clearDataFolder();

        juce::ValueTree stored ("QUMA_2");
        stored.setProperty ("junk", junk, nullptr);
        juce::ValueTree settingsTree ("preferences");
        settingsTree.appendChild (stored, nullptr);

        const auto settings = dir.getChildFile ("ZUBO Audio/settings/QUMA-2/settings.pref");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        juce::MemoryOutputStream content;
        settingsTree.writeToStream (content);
        ASSERT_TRUE (settings.replaceWithData (content.getData(), content.getDataSize()));

        auto r = runHost ({ "preset", "save", "User/Big", "--set", "attackId=44" });
        ASSERT_EQ (r.exitCode, 0) << r.output;

        const auto in = writeTestWav (dir.getChildFile ("in.wav"), 16, 2, 44100.0);
        r = runHost ({ "render", "--in", in.getFullPathName(), "--out", dir.getChildFile ("out.wav").getFullPathName(),
                       "--preset", dir.getChildFile ("ZUBO Audio/presets/QUMA-2/User/Big.zubo").getFullPathName() });
        EXPECT_EQ (r.exitCode, 0) << r.output.substring (0, 400);
    }
}

// A dot in a name is part of the name: the extension is added after it.
TEST_F (HostCommandLineTest, DottedNamesStayTwoPresets)
{
    const auto user = dir.getChildFile ("ZUBO Audio/presets/QUMA-2/User");

    for (const auto* name : { "Vocals v1.2", "Vocals v1.3" })
    {
        const auto r = runHost ({ "preset", "save", "User/" + juce::String (name) });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (user.getChildFile (juce::String (name) + ".zubo").existsAsFile()) << name;
    }

    const auto r = runHost ({ "preset", "list" });
    EXPECT_TRUE (r.output.contains ("User\tVocals v1.2\t")) << r.output;
    EXPECT_TRUE (r.output.contains ("User\tVocals v1.3\t")) << r.output;
    EXPECT_FALSE (user.getChildFile ("Vocals v1.zubo").exists());
}

// A category that links to a tree wider than a walk of the library goes, as a link to / leads to
// the whole machine: the library's own presets are listed, and the listing says that it was cut
// short.
TEST_F (HostCommandLineTest, PresetListSaysWhenTheLibraryWasCutShort)
{
    auto r = runHost ({ "preset", "save", "Drums/Glue" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    const auto wide = dir.getChildFile ("Wide");

    for (int i = 0; i < 2'000; ++i)
        ASSERT_TRUE (wide.getChildFile ("Folder " + juce::String (i)).createDirectory());

    const auto link = dir.getChildFile ("ZUBO Audio/presets/QUMA-2/Everything");
    ASSERT_EQ (::symlink (wide.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    r = runHost ({ "preset", "list" });
    EXPECT_TRUE (r.exitCode == 0 && r.output.contains ("Drums\tGlue\t") && r.output.contains ("\nthe library was cut short: "))
        << r.output;
}

// A name that names no preset (nothing, a folder, "." or "..", only the extension, only white
// space) or leads out of the preset folder is refused with the reason, and nothing is written
// anywhere.
TEST_F (HostCommandLineTest, APresetNameThatNamesNothingOrLeavesTheLibraryIsRefused)
{
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        { "", "names no preset" },
        { ".", "names no preset" },
        { "..", "names no preset" },
        { "Drums/", "names no preset" },
        { "Drums/..", "names no preset" },
        { "User/.zubo", "names no preset" },
        { " ", "names no preset" },
        { "   ", "names no preset" },
        { "Drums/..zubo", "names no preset" },
        { "Drums/ ", "names no preset" },
        { "Drums/\xE3\x80\x80.zubo", "names no preset" },
        { "../x", "leads out of the preset folder" },
        { "Drums/../../x", "leads out of the preset folder" },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        SCOPED_TRACE ("'" + name + "'");
        TestSupport::clearDataFolder();

        // Through a shell: juce::ChildProcess passes no empty argument.
        const auto r = runHost ({}, { "bash", "-c", "exec \"$0\" preset save '" + name + "' --set attackId=99" });

        EXPECT_EQ (r.exitCode, 1) << r.output;
        EXPECT_TRUE (r.output.contains (c.reason)) << r.output;
        EXPECT_FALSE (r.output.contains ("saved preset")) << r.output;
        EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, true, "*.zubo"), juce::Array<juce::File>());
    }
}

// A name whose characters all show nothing on their own (a zero-width space, a Hangul filler, a
// combining accent alone, a control character) is refused as a name of white space is; with a
// visible character among them, it is a preset of that name.
TEST_F (HostCommandLineTest, APresetNameThatShowsNothingIsRefused)
{
    const auto user = dir.getChildFile ("ZUBO Audio/presets/QUMA-2/User");

    for (const auto c : { 0x200b, 0xfeff, 0x3164, 0x2800, 0x0301, 0xe0020, 0x0001 })
    {
        const auto name = "User/" + juce::String::charToString ((juce::juce_wchar) c);
        SCOPED_TRACE (juce::String::toHexString (c));
        TestSupport::clearDataFolder();

        const auto r = runHost ({ "preset", "save", name, "--set", "attackId=99" });

        EXPECT_EQ (r.exitCode, 1) << r.output;
        EXPECT_TRUE (r.output.contains ("names no preset")) << r.output;
        EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, true, "*.zubo"), juce::Array<juce::File>());
    }

    const auto name = "A" + juce::String::charToString ((juce::juce_wchar) 0x200b);
    const auto r = runHost ({ "preset", "save", "User/" + name });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (user.getChildFile (name + ".zubo").existsAsFile());
}

// A machine without a usable home folder: HOME unset, empty or relative, and a user that the
// password database does not know. There is no data folder, and the preset commands say so and
// fail. (That user has no rights at the file system's root, where the data folder used to be.)
TEST_F (HostCommandLineTest, WithoutAHomeFolderThePresetCommandsSayWhyTheyAreOff)
{
    auto unknownUser = (uid_t) 54321;

    while (::getpwuid (unknownUser) != nullptr)
        ++unknownUser;

    const auto id = juce::String ((juce::int64) unknownUser);
    const auto asUnknownUser = ::geteuid() == 0
                                   ? juce::StringArray { "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups" }
                                   : juce::StringArray { "unshare", "--user", "--map-user=" + id, "--map-group=" + id };

    juce::StringArray probeCommand (asUnknownUser);
    probeCommand.add ("true");

    if (juce::ChildProcess probe; ! probe.start (probeCommand, 0) || ! probe.waitForProcessToFinish (60000) || probe.getExitCode() != 0)
    {
        std::cout << "[ SKIPPED  ] this machine cannot run a program as a user it does not know\n";
        return;
    }

    for (const auto& home : { juce::StringArray { "-u", "HOME" }, juce::StringArray { "HOME=" }, juce::StringArray { "HOME=home/someone" } })
    {
        juce::StringArray launcher (asUnknownUser);
        launcher.addArray ({ "env", "-u", "XDG_DATA_HOME" });
        launcher.addArray (home);

        for (const auto& command : { juce::StringArray { "preset", "list" }, juce::StringArray { "preset", "save", "Drums/Glue" } })
        {
            SCOPED_TRACE (launcher.joinIntoString (" ") + " quma-host " + command.joinIntoString (" "));
            const auto r = runHost (command, launcher);

            EXPECT_EQ (r.exitCode, 1) << r.output;
            EXPECT_EQ (r.output, juce::String ("quma-host: presets are off: there is no home folder (set HOME to one)\n"));
        }
    }
}
