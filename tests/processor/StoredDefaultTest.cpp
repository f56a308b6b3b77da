// The stored default state when a save as default is killed, cannot write, or meets other
// instances starting beside it.
#include "DeadlockWatchdog.h"
#include "DiskFull.h"
#include "PlatformPaths.h"
#include "ProcessorFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <optional>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
TemplateEffectAudioProcessor& processorOf (HostStandIn& host)
{
    return dynamic_cast<TemplateEffectAudioProcessor&> (host.getProcessor());
}

juce::Result saveDefaultWithAttack (HostStandIn& host, float attackMs)
{
    host.setParameter ("attackId", attackMs);
    return processorOf (host).saveAsDefault();
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** MemoryBlock's own comparison hands memcmp the null data of an empty block. */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && std::equal (a.begin(), a.end(), b.begin());
}

/** The attack time of the stored default in the settings file; nothing unless the file holds a
    whole settings tree with exactly one stored default, of all 17 parameters. */
std::optional<float> storedAttack()
{
    const auto data = contentOf (PlatformPaths::getSettingsFile());
    juce::MemoryInputStream in (data, false);
    const auto settings = juce::ValueTree::readFromStream (in);

    if (! in.isExhausted() || ! settings.hasType ("preferences") || settings.getNumChildren() != 1)
        return {};

    const auto stored = settings.getChild (0);
    int numParameters = 0;

    for (const auto& child : stored)
        numParameters += child.hasType ("PARAM") && child.hasProperty ("value") ? 1 : 0;

    if (! stored.hasType ("QUMA_2") || numParameters != 17)
        return {};

    return (float) stored.getChildWithProperty ("id", "attackId")["value"];
}

juce::String describe (std::optional<float> attackMs)
{
    return attackMs ? "attack " + juce::String (*attackMs) : "no default";
}

juce::Array<juce::File> temporaryFilesBesideTheSettings()
{
    return PlatformPaths::getSettingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, ".qtmp-*");
}

/** Another instance in a process of its own (tests/support/SaveDefaultsLoop.cpp) that saves the
    default state over and over with the given attack times in turn; killed (SIGKILL) at the
    latest when this goes. */
class DefaultSaver
{
public:
    explicit DefaultSaver (std::initializer_list<const char*> attackTimes)
    {
        int pipeEnds[2];

        if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return;

        std::vector<char*> arguments { const_cast<char*> (QUMA_SAVE_DEFAULTS_LOOP_EXE) };

        for (auto* time : attackTimes)
            arguments.push_back (const_cast<char*> (time));

        arguments.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);

        if (posix_spawn (&pid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
        close (pipeEnds[1]);
        output = pipeEnds[0];
    }

    ~DefaultSaver()
    {
        kill();

        if (output >= 0)
            close (output);
    }

    /** Waits until its first save is done; false when it ended instead. */
    bool waitUntilSaving()
    {
        std::string said;
        char c;

        while (said.find ("saving\n") == std::string::npos && output >= 0 && ::read (output, &c, 1) == 1)
            said += c;

        return said.find ("saving\n") != std::string::npos;
    }

    void kill()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
    }

private:
    pid_t pid = 0;
    int output = -1;
};

/** Sets or clears the immutable flag of a file (chattr +i): not even root may then replace it. */
bool setImmutable (const juce::File& file, bool immutable)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    int flags = 0;
    bool done = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    close (fd);
    return done;
}

/** A small file system (tmpfs) mounted over a folder while it lives; needs root. */
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::File& folder)
        : path (folder.getFullPathName())
    {
        mounted = folder.createDirectory() && ::mount ("tmpfs", path.toRawUTF8(), "tmpfs", 0, "size=256k") == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            umount2 (path.toRawUTF8(), MNT_DETACH);
    }

    /** Takes every byte that is left. */
    void fill() const
    {
        const int fd = ::open ((path + "/filler").toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::vector<char> block (4096, 'f');

        while (fd >= 0 && ::write (fd, block.data(), block.size()) > 0)
        {
        }

        if (fd >= 0)
            close (fd);
    }

    const juce::String path;
    bool mounted = false;
};
} // namespace

using StoredDefaultTest = ProcessorTest;

// A save as default killed at any moment (100 times, at random points of a loop of saves) leaves
// the settings file holding the default from before or the new one, whole, and the next instance
// starts from it instead of storing its own state over it. The temporary files that the killed
// saves leave go when an instance starts after they have been lying there for long.
TEST_F (StoredDefaultTest, ASaveKilledAtAnyMomentKeepsTheDefault)
{
    ASSERT_TRUE (saveDefaultWithAttack (*host, 10.0f).wasOk());
    const auto wasSaved = [] (std::optional<float> attackMs) { return attackMs == 10.0f || attackMs == 20.0f || attackMs == 30.0f; };

    juce::Random random (18);
    juce::StringArray lost;
    constexpr int numKills = 100;

    for (int kill = 0; kill < numKills; ++kill)
    {
        {
            DefaultSaver saver ({ "20", "30" });
            ASSERT_TRUE (saver.waitUntilSaving());
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (20000)));
        }

        const auto left = storedAttack();
        HostStandIn next;
        const auto started = next.getParameter ("attackId");
        const auto leftAfterStart = storedAttack();

        if (! wasSaved (left) || started != left || leftAfterStart != left)
            lost.add ("kill " + juce::String (kill) + " left " + describe (left) + ", the next instance started with attack "
                      + juce::String (started) + " and left " + describe (leftAfterStart));
    }

    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " of " << numKills << " kills lost the default:\n"
                                 << lost.joinIntoString ("\n");

    const auto leftBehind = temporaryFilesBesideTheSettings();
    RecordProperty ("temporary_files_left_by_kills", leftBehind.size());

    for (const auto& file : leftBehind)
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    HostStandIn later;
    EXPECT_TRUE (temporaryFilesBesideTheSettings().isEmpty());
}

// Instances that start while another process saves defaults over and over (60 of them, one after
// the other) each find the stored default and start from it; none finds it missing and stores
// its own state instead. The same holds when the settings file is a link to one kept elsewhere.
TEST_F (StoredDefaultTest, InstancesStartingWhileAnotherSavesFindTheDefault)
{
    for (const bool throughALink : { false, true })
    {
        SCOPED_TRACE (throughALink ? "through a link" : "a settings file");
        host.reset();
        TestSupport::clearDataFolder();

        {
            HostStandIn first;
            ASSERT_TRUE (saveDefaultWithAttack (first, 10.0f).wasOk());
        }

        const auto settings = PlatformPaths::getSettingsFile();

        if (throughALink)
        {
            const auto elsewhere = TestSupport::getDataFolder().getChildFile ("dotfiles/settings.pref");
            ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
            ASSERT_TRUE (settings.moveFileTo (elsewhere));
            ASSERT_TRUE (elsewhere.createSymbolicLink (settings, false));
        }

        juce::StringArray missed;
        constexpr int numInstances = 60;

        {
            DefaultSaver saver ({ "20", "30" });
            ASSERT_TRUE (saver.waitUntilSaving());

            for (int i = 0; i < numInstances; ++i)
            {
                HostStandIn instance;
                const auto attackMs = instance.getParameter ("attackId");

                if (attackMs != 20.0f && attackMs != 30.0f)
                    missed.add ("instance " + juce::String (i) + " started with attack " + juce::String (attackMs));
            }
        }

        EXPECT_TRUE (missed.isEmpty()) << missed.size() << " of " << numInstances << " instances found no default:\n"
                                       << missed.joinIntoString ("\n");

        const auto left = storedAttack();
        EXPECT_TRUE (left == 20.0f || left == 30.0f) << describe (left);
        EXPECT_EQ (settings.isSymbolicLink(), throughALink);
    }
}

// A save as default that cannot write keeps the settings file byte for byte, leaves no temporary
// file, and says so, naming the file; the new default is still used by this instance (reset).
TEST_F (StoredDefaultTest, ASaveThatCannotWriteKeepsTheFileAndSaysWhy)
{
    // Each case makes the next write fail, and gives what undoes that; false where the machine
    // does not allow it.
    using BreakWrites = std::function<bool (const juce::File& settings, SmallFileSystem*, std::shared_ptr<void>& undo)>;

    const struct
    {
        const char* what;
        bool ownFileSystem; // the data folder on a small file system of its own
        BreakWrites breakWrites;
    } cases[] = {
        { "the disk fills up part way through the file", false,
          [] (const juce::File& settings, SmallFileSystem*, std::shared_ptr<void>& undo)
          {
              undo = std::make_shared<TestSupport::DiskFull> ((rlim_t) settings.getSize() / 2);
              return true;
          } },
        { "an immutable settings file", false,
          [] (const juce::File& settings, SmallFileSystem*, std::shared_ptr<void>& undo)
          {
              undo = std::shared_ptr<void> (nullptr, [settings] (void*) { setImmutable (settings, false); });
              return setImmutable (settings, true);
          } },
        { "a full file system", true,
          [] (const juce::File&, SmallFileSystem* fileSystem, std::shared_ptr<void>&)
          {
              if (! fileSystem->mounted)
                  return false;

              fileSystem->fill();
              return true;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.reset();
        TestSupport::clearDataFolder();

        const auto fileSystem = c.ownFileSystem ? std::make_unique<SmallFileSystem> (TestSupport::getDataFolder().getChildFile ("ZUBO Audio"))
                                                : nullptr;
        HostStandIn instance;
        ASSERT_TRUE (saveDefaultWithAttack (instance, 10.0f).wasOk());

        const auto settings = PlatformPaths::getSettingsFile();
        const auto before = contentOf (settings);
        auto result = juce::Result::ok();

        {
            std::shared_ptr<void> undo;

            if (! c.breakWrites (settings, fileSystem.get(), undo))
            {
                std::cout << "(not possible on this machine: " << c.what << ")" << std::endl;
                continue;
            }

            result = saveDefaultWithAttack (instance, 40.0f);
        }

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_TRUE (sameBytes (contentOf (settings), before)) << "the file holds " << describe (storedAttack());
        EXPECT_TRUE (temporaryFilesBesideTheSettings().isEmpty());
        EXPECT_EQ ((float) processorOf (instance).findStoredDefaultState().getChildWithProperty ("id", "attackId")["value"], 40.0f);
    }
}

// A settings file that is there but cannot be read may still hold what the user saved (cut short
// by a writer that does not replace it in one step): a new instance starts from its own state
// then, but does not store it over the file. An empty file (a writer killed between making it and
// filling it) holds nothing to keep: the instance stores its own state as the default, as on a
// first run. A save as default that the user asks for replaces the file.
TEST_F (StoredDefaultTest, ANewInstanceLeavesASettingsFileThatItCannotReadAlone)
{
    ASSERT_TRUE (saveDefaultWithAttack (*host, 10.0f).wasOk());
    const auto settings = PlatformPaths::getSettingsFile();
    const auto saved = contentOf (settings);
    host.reset();

    const struct
    {
        const char* what;
        std::function<bool()> make;
        bool fifo;
        bool storesDefault;
    } cases[] = {
        { "cut short", [&] { return settings.replaceWithData (saved.getData(), saved.getSize() / 2); }, false, false },
        { "empty", [&] { return settings.deleteFile() && settings.create().wasOk(); }, false, true },
        { "a FIFO", [&] { return settings.deleteFile() && mkfifo (settings.getFullPathName().toRawUTF8(), 0644) == 0; }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make());
        const auto before = c.fifo ? juce::MemoryBlock() : contentOf (settings); // (reading a FIFO waits)

        {
            const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (120), "A new instance waited for ever to read the settings file");
            HostStandIn instance;

            EXPECT_EQ (instance.getParameter ("attackId"), 23.0f);

            if (c.fifo)
                EXPECT_TRUE (std::filesystem::is_fifo (settings.getFullPathName().toStdString()));
            else if (c.storesDefault)
                EXPECT_EQ (storedAttack(), 23.0f) << describe (storedAttack());
            else
                EXPECT_TRUE (sameBytes (contentOf (settings), before)) << "the file holds " << describe (storedAttack());

            EXPECT_TRUE (saveDefaultWithAttack (instance, 40.0f).wasOk());
            EXPECT_EQ (storedAttack(), 40.0f);
        }
    }
}

// A settings file with two stored defaults (damaged, or made by hand): a save as default replaces
// both, so the next instance starts from the one just saved.
TEST_F (StoredDefaultTest, SaveAsDefaultReplacesEveryStoredDefault)
{
    auto& p = processor();
    ASSERT_TRUE (saveDefaultWithAttack (*host, 10.0f).wasOk());
    p.preferences.tree.appendChild (p.findStoredDefaultState().createCopy(), nullptr);
    ASSERT_EQ (p.preferences.tree.getNumChildren(), 2);

    ASSERT_TRUE (saveDefaultWithAttack (*host, 40.0f).wasOk());

    EXPECT_EQ (storedAttack(), 40.0f);
    HostStandIn next;
    EXPECT_EQ (next.getParameter ("attackId"), 40.0f);
}
