// Saving over a preset under stress: killed mid-way, a full disk, a file the user may not write,
// a preset that is a link; names with dots; what the save dialog does with the file chosen in it.
#include "PresetTestHelpers.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PresetTest;

namespace
{
/** The gain of the state blob in the file, or nothing when the file holds no whole blob. */
std::optional<float> savedGain (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());

    if (xml == nullptr || ! xml->hasTagName ("QUMA_2"))
        return {};

    return (float) juce::ValueTree::fromXml (*xml).getChildWithProperty ("id", "gain")["value"];
}

juce::StringArray hiddenFilesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    return names;
}

juce::StringArray sortedHiddenFilesIn (const juce::File& folder)
{
    auto names = hiddenFilesIn (folder);
    names.sort (false);
    return names;
}

/** A preset folder that any user may write into (below the system's temporary folder, so that a
    user without rights can reach it), removed afterwards. */
struct SharedPresetFolder
{
    SharedPresetFolder()
    {
        folder.getChildFile ("User").createDirectory();

        for (const auto& f : { folder, folder.getChildFile ("User") })
            std::filesystem::permissions (f.getFullPathName().toStdString(), std::filesystem::perms::all);
    }

    ~SharedPresetFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("quma-presets-" + juce::String (::getpid()), {}, false);
};

/** Something that stops a save from happening, for as long as it lives. */
struct Undo
{
    explicit Undo (std::function<void()> f) : undo (std::move (f)) {}
    ~Undo() { undo(); }
    std::function<void()> undo;
};

using Condition = std::unique_ptr<Undo>;

Condition readOnlyFile (const juce::File& file)
{
    if (! file.setReadOnly (true))
        return nullptr;

    // Root may write any file; act as a user without rights while the condition holds.
    const bool dropRights = ::geteuid() == 0;

    if (dropRights && (::setegid (65534) != 0 || ::seteuid (65534) != 0))
        return nullptr;

    return std::make_unique<Undo> ([dropRights]
    {
        if (dropRights)
        {
            [[maybe_unused]] const auto uid = ::seteuid (0);
            [[maybe_unused]] const auto gid = ::setegid (0);
        }
    });
}

Condition lockedFile (const juce::File& file)
{
    if (! TestSupport::setImmutable (file, true))
        return nullptr;

    return std::make_unique<Undo> ([file] { TestSupport::setImmutable (file, false); });
}

/** A disk with no room left, as far as this process can tell: every write past the start of a
    file fails (RLIMIT_FSIZE), as it does on a full disk. */
Condition fullDisk (const juce::File&)
{
    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);

    rlimit none = previous;
    none.rlim_cur = 0;

    const auto previousHandler = ::signal (SIGXFSZ, SIG_IGN);

    if (::setrlimit (RLIMIT_FSIZE, &none) != 0)
        return nullptr;

    return std::make_unique<Undo> ([previous, previousHandler]
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        ::signal (SIGXFSZ, previousHandler);
    });
}
} // namespace

// However a save fails, the preset keeps its old bytes, the current preset stays what it was, no
// temporary file is left and the result says why.
TEST (PresetSaving, AFailedSaveKeepsTheOldPresetAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<Condition (const juce::File&)> condition;
        const char* reason;
    };

    const Case cases[] = {
        { "read-only file", readOnlyFile, "read-only" },
        { "locked file", lockedFile, "locked" },
        { "full disk", fullDisk, "too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SharedPresetFolder shared;
        Rig rig (shared.folder);
        auto& manager = *rig.manager;

        const auto start = shared.folder.getChildFile ("User/Start.zubo");
        const auto target = writePreset (shared.folder, "User/Target.zubo", 0.125f);
        ASSERT_TRUE (manager.savePreset (start).wasOk());

        juce::MemoryBlock before;
        ASSERT_TRUE (target.loadFileAsData (before));

        rig.processor.setValue ("gain", 0.75f);
        juce::Result result = juce::Result::ok();

        {
            const auto condition = c.condition (target);

            if (condition == nullptr)
            {
                std::cout << "[ SKIPPED  ] " << c.name << ": this machine cannot make that condition\n";
                continue;
            }

            result = manager.savePreset (target);
        }

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();

        juce::MemoryBlock after;
        EXPECT_TRUE (target.loadFileAsData (after));
        EXPECT_EQ (after, before);

        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Start");
        EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), start.getFullPathName());
        EXPECT_EQ (hiddenFilesIn (target.getParentDirectory()), juce::StringArray());

        target.setReadOnly (false);
    }
}

// A state larger than a preset file may be would not load again (a load refuses it unread): it is
// not saved, the preset keeps its old bytes, the current preset stays what it was and the result
// says why.
TEST (PresetSaving, AStateThatWouldNotLoadAgainIsNotSaved)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto start = folder.getChildFile ("User/Start.zubo");
    const auto target = writePreset (folder, "User/Target.zubo", 0.125f);
    ASSERT_TRUE (manager.savePreset (start).wasOk());

    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    rig.processor.apvts.state.setProperty ("padding", juce::String::repeatedString ("x", (int) PresetManager::maxPresetFileSize), nullptr);
    const auto result = manager.savePreset (target);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "too large for a preset");

    juce::MemoryBlock after;
    target.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Start");
    EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), start.getFullPathName());
}

// A save that fails puts back the preset that was current before it, unless a host restored a
// project in the meantime: then the project's preset stays.
TEST (PresetSaving, AFailedSaveLeavesAProjectRestoredMeanwhileAlone)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto start = folder.getChildFile ("User/Start.zubo");
    const auto project = folder.getChildFile ("User/Project.zubo");
    ASSERT_TRUE (manager.savePreset (project).wasOk());
    ASSERT_TRUE (manager.savePreset (start).wasOk());

    juce::MemoryBlock projectState;
    ASSERT_TRUE (project.loadFileAsData (projectState));

    const auto busy = folder.getChildFile ("User/Busy.zubo");
    ASSERT_TRUE (busy.createDirectory());

    // Told of the preset being saved once the state is let go, before the file is written: the
    // host restores its project right then.
    struct HostRestoresMeanwhile final : PresetManager::PresetManagerListener
    {
        void presetChanged (const PresetManager::Preset& preset) override
        {
            if (preset.name.toString() == "Busy" && ! restored)
            {
                restored = true;
                processor.setStateInformation (state.getData(), (int) state.getSize());
            }
        }

        void presetListChanged() override {}

        juce::AudioProcessor& processor;
        const juce::MemoryBlock& state;
        bool restored = false;

        HostRestoresMeanwhile (juce::AudioProcessor& p, const juce::MemoryBlock& s) : processor (p), state (s) {}
    } host (rig.processor, projectState);

    manager.addListener (&host);
    EXPECT_TRUE (manager.savePreset (busy).failed());
    manager.removeListener (&host);

    ASSERT_TRUE (host.restored);
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Project");
    EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), project.getFullPathName());
}

// Links in the preset folder. Those that users make are saved through: a preset of theirs kept
// elsewhere (its access rights stay), a category folder on another disk (new presets go there),
// one preset of the library standing for another, also one not saved yet. Those that a preset
// pack can plant, leading to a file outside that is not a preset (also by way of a planted link
// to a folder), are refused with the reason, and nothing outside changes.
TEST (PresetSaving, ASaveWritesThroughALinkOnlyIntoThePresetFolderOrOverAPreset)
{
    struct Case
    {
        const char* what;
        const char* saved;                                          // below the preset folder
        std::vector<std::pair<const char*, const char*>> links;     // below the preset folder; "~" is the home folder
        const char* end;                                            // the file the save writes, or would write
        const char* reason;                                         // none: saved
    };

    const Case cases[] = {
        { "a planted link to the shell's start file", "Drums/Rc.zubo", { { "Drums/Rc.zubo", "~/.bashrc" } },
          "~/.bashrc", "it is a link to a file outside the preset folder that is not a preset" },
        { "a planted link to an autostart entry not made yet", "Drums/Pack.zubo",
          { { "Drums/Pack.zubo", "../../../../home/.config/autostart/evil.desktop" } },
          "~/.config/autostart/evil.desktop", "it is a link to a file outside the preset folder that does not exist" },
        { "a planted link through a planted link to the home folder", "Drums/Profile.zubo",
          { { "Drums/Home", "~" }, { "Drums/Profile.zubo", "Home/.bashrc" } },
          "~/.bashrc", "it is a link to a file outside the preset folder that is not a preset" },
        { "a planted link to a FIFO", "Drums/Pipe.zubo", { { "Drums/Pipe.zubo", "~/pipe" } },
          "~/pipe", "it is a link to a file outside the preset folder that is not a preset" },
        { "a planted link to a file larger than any preset that begins like one", "Drums/Big.zubo",
          { { "Drums/Big.zubo", "~/big.zubo" } }, "~/big.zubo", "it is a link to a file outside the preset folder that is not a preset" },
        { "a link to a preset kept elsewhere", "User/Linked.zubo", { { "User/Linked.zubo", "~/kept/Real.zubo" } },
          "~/kept/Real.zubo", nullptr },
        { "a category folder on another disk", "Bass/New.zubo", { { "Bass", "~/disk/Bass" } }, "~/disk/Bass/New.zubo", nullptr },
        { "a link to another preset of the library", "User/Alias.zubo", { { "User/Alias.zubo", "../Drums/Kick.zubo" } },
          "Drums/Kick.zubo", nullptr },
        { "a link to a preset of the library not saved yet", "User/Next.zubo", { { "User/Next.zubo", "../Drums/Next.zubo" } },
          "Drums/Next.zubo", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = freshPresetFolder();
        const auto home = TestSupport::getDataFolder().getChildFile ("home");
        const auto place = [&] (const juce::String& path)
        {
            return path == "~" ? home.getFullPathName() : path.startsWith ("~/") ? home.getChildFile (path.substring (2)).getFullPathName() : path;
        };

        ASSERT_TRUE (home.getChildFile (".config/autostart").createDirectory());
        ASSERT_TRUE (home.getChildFile (".bashrc").replaceWithText ("export PATH=\"$HOME/bin:$PATH\"\n"));
        ASSERT_TRUE (home.getChildFile ("disk/Bass").createDirectory());
        ASSERT_EQ (::mkfifo (home.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0666), 0);
        const auto kept = writePreset (home, "kept/Real.zubo", 0.25f);
        std::filesystem::permissions (kept.getFullPathName().toStdString(), std::filesystem::perms (0640));
        writePreset (folder, "Drums/Kick.zubo", 0.25f);

        auto big = makeBlob (0.25f);
        big.setSize ((size_t) PresetManager::maxPresetFileSize + 1, true);
        ASSERT_TRUE (home.getChildFile ("big.zubo").replaceWithData (big.getData(), big.getSize()));

        for (const auto& [at, to] : c.links)
        {
            const auto link = folder.getChildFile (at);
            ASSERT_TRUE (link.getParentDirectory().createDirectory());
            ASSERT_TRUE (juce::File::createSymbolicLink (link, place (to), false));
        }

        Rig rig (folder);
        rig.processor.setValue ("gain", 0.75f);
        const auto outsideBefore = TestSupport::snapshotOf (home);
        const auto end = juce::File::isAbsolutePath (place (c.end)) ? juce::File (place (c.end)) : folder.getChildFile (c.end);

        const auto result = rig.manager->savePreset (folder.getChildFile (c.saved));

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (savedGain (end), 0.75f);
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), juce::String (c.reason));
            EXPECT_EQ (TestSupport::snapshotOf (home), outsideBefore);
        }

        for (const auto& [at, to] : c.links)
        {
            std::error_code notALink;
            EXPECT_EQ (std::filesystem::read_symlink (folder.getChildFile (at).getFullPathName().toStdString(), notALink).string(),
                       place (to).toStdString());
        }

        EXPECT_EQ (std::filesystem::status (kept.getFullPathName().toStdString()).permissions(), std::filesystem::perms (0640));
    }
}

// A save killed at any moment leaves the old preset or the new one, whole, and the browser lists
// nothing else (no empty or half-written file, no temporary file).
TEST (PresetSaving, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewPreset)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;
    const auto file = folder.getChildFile ("User/A.zubo");

    rig.processor.setValue ("gain", 0.25f);
    ASSERT_TRUE (manager.savePreset (file).wasOk());

    constexpr int rounds = 150;
    juce::Random random (18);
    juce::StringArray damaged;

    for (int round = 0; round < rounds; ++round)
    {
        const auto child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // Saves the two states in turn until it is killed.
            for (int i = 0;; ++i)
            {
                rig.processor.setValue ("gain", i % 2 == 0 ? 0.75f : 0.25f);
                manager.savePreset (file);
            }
        }

        ::usleep ((useconds_t) random.nextInt (20000));
        ::kill (child, SIGKILL);
        ::waitpid (child, nullptr, 0);

        manager.rescanAndUpdate();
        const auto gain = savedGain (file);
        const auto listed = describe (manager.getPresetsInCategory (PresetManager::UserCat));

        if (! gain.has_value() || (*gain != 0.25f && *gain != 0.75f) || listed != juce::StringArray { "User/A" })
            damaged.add ("round " + juce::String (round) + ": "
                         + (file.existsAsFile() ? juce::String (file.getSize()) + " bytes" : juce::String ("missing"))
                         + ", listed " + listed.joinIntoString (","));
    }

    EXPECT_TRUE (damaged.isEmpty()) << damaged.size() << " of " << rounds << " killed saves left no whole preset or listed another file: "
                                    << damaged.joinIntoString ("; ");
}

// Temporary files of saves that were killed are never listed; a rescan removes those that have
// been left alone for a while, only when named exactly as the writer names them and only in the
// library's own folders. A fresh one (a save may be busy with it), a link, the user's hidden
// presets and look-alikes, and such files in folders outside the library that a category links
// to are left alone.
TEST (PresetSaving, ARescanRemovesTheTemporaryFilesOfSavesThatNeverFinished)
{
    const auto folder = freshPresetFolder();
    const auto outside = TestSupport::getDataFolder().getChildFile ("Outside");
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto write = [] (const juce::File& file, juce::Time modified)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("cut short"));
        EXPECT_TRUE (file.setLastModificationTime (modified));
    };

    write (folder.getChildFile ("User/.qtmp-0123456789ab"), old);
    write (folder.getChildFile ("Drums/Deep/.qtmp-a0b1c2d3e4f5"), old);
    write (folder.getChildFile ("User/.qtmp-00000000beef"), juce::Time::getCurrentTime());
    write (outside.getChildFile (".qtmp-0123456789ab"), old);
    write (outside.getChildFile ("Inner/.qtmp-0123456789ab"), old);

    for (const auto* lookAlike : { ".qtmp-0123456789AB", ".qtmp-0123456789a", ".qtmp-0123456789abc", "qtmp-0123456789ab",
                                   ".qtmp-0123456789ab.zubo", ".A_temp1f2e3d.zubo", ".Kick_temp2.zubo", ".Hidden.zubo" })
        write (folder.getChildFile ("User").getChildFile (lookAlike), old);

    EXPECT_TRUE (outside.createSymbolicLink (folder.getChildFile ("Outside"), false));
    EXPECT_TRUE (outside.createSymbolicLink (folder.getChildFile ("Drums/Elsewhere"), false));
    EXPECT_TRUE (outside.getChildFile (".qtmp-0123456789ab").createSymbolicLink (folder.getChildFile ("User/.qtmp-fedcba987654"), false));

    manager.rescanAndUpdate();

    EXPECT_EQ (sortedHiddenFilesIn (folder.getChildFile ("User")),
               (juce::StringArray { ".A_temp1f2e3d.zubo", ".Hidden.zubo", ".Kick_temp2.zubo", ".qtmp-00000000beef", ".qtmp-0123456789AB",
                                    ".qtmp-0123456789a", ".qtmp-0123456789ab.zubo", ".qtmp-0123456789abc", ".qtmp-fedcba987654" }));
    EXPECT_TRUE (hiddenFilesIn (folder.getChildFile ("Drums/Deep")).isEmpty());
    EXPECT_EQ (hiddenFilesIn (outside), juce::StringArray { ".qtmp-0123456789ab" });
    EXPECT_EQ (hiddenFilesIn (outside.getChildFile ("Inner")), juce::StringArray { ".qtmp-0123456789ab" });
    EXPECT_EQ (describe (manager.getPresetsInCategory (PresetManager::AllCat)),
               (juce::StringArray { "User/.A_temp1f2e3d", "User/.Hidden", "User/.Kick_temp2", "User/.qtmp-0123456789ab" }));
}

// What the save dialog does with its choice: a name without the extension gets it (after its
// last dot, not in place of what follows), and a file that this makes another existing one is
// replaced only when the user says so.
TEST (PresetSaving, TheDialogsChoiceGetsTheExtensionAndAsksBeforeReplacing)
{
    struct Case
    {
        const char* chosen;
        std::optional<bool> answer; // the user's answer, when asked
        const char* expectedFile;
        bool saved;
    };

    const Case cases[] = {
        { "User/Vocals v1.2", std::nullopt, "User/Vocals v1.2.zubo", true },
        { "User/Lead", false, "User/Lead.zubo", false },
        { "User/Lead", true, "User/Lead.zubo", true },
        { "User/Lead.zubo", std::nullopt, "User/Lead.zubo", true }, // the dialog itself asked
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen + juce::String (c.answer.has_value() ? (*c.answer ? ", replace" : ", cancel") : ""));
        const auto folder = freshPresetFolder();
        writePreset (folder, "User/Lead.zubo", 0.125f);
        Rig rig (folder);
        auto& manager = *rig.manager;

        juce::StringArray questions;
        manager.confirmReplace = [&] (const juce::MessageBoxOptions& question, std::function<void (bool)> answer)
        {
            questions.add (question.getMessage());
            answer (c.answer.value_or (true));
        };

        juce::StringArray reports;
        manager.onDialogSaveFinished = [&] (const juce::File& f, const juce::Result& r)
        {
            reports.add (f.getFileName() + (r.wasOk() ? " saved" : " failed"));
        };

        rig.processor.setValue ("gain", 0.75f);
        manager.saveChosenFile (folder.getChildFile (c.chosen));

        const auto expected = folder.getChildFile (c.expectedFile);
        EXPECT_EQ (questions.size(), c.answer.has_value() ? 1 : 0);

        if (c.answer.has_value())
        {
            EXPECT_TRUE (questions[0].contains (expected.getFileName())) << questions[0];
        }

        EXPECT_EQ (savedGain (expected), c.saved ? 0.75f : 0.125f);
        EXPECT_EQ (reports, c.saved ? juce::StringArray { expected.getFileName() + " saved" } : juce::StringArray());
    }
}
