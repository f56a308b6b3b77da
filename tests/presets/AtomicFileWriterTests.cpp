// The one-step writer that preset saves and the settings file use: the names it gives its
// temporary files, names at the file system's limit, saves from two threads, links that lead
// nowhere yet, and a writable file in a folder that takes no new file.
#include "AtomicFileWriter.h"
#include "DiskFull.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File freshFolder (const char* name)
{
    TestSupport::clearDataFolder();
    const auto folder = TestSupport::getDataFolder().getChildFile (name);
    folder.createDirectory();
    return folder;
}

juce::Result writeText (const juce::File& file, const juce::String& text)
{
    return AtomicFileWriter::write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::string linkText (const juce::File& link)
{
    std::error_code error;
    return std::filesystem::read_symlink (link.getFullPathName().toStdString(), error).string();
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}

/** The names of the files made in the folder while it lives (inotify). */
class CreatedNames
{
public:
    explicit CreatedNames (const juce::File& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO);
    }

    ~CreatedNames() { if (fd >= 0) ::close (fd); }

    bool isWatching() const { return fd >= 0; }

    std::vector<std::string> read()
    {
        std::vector<std::string> names;
        alignas (inotify_event) char buffer[65536];

        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (auto* p = buffer; p < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);

                if ((event->mask & IN_CREATE) != 0 && event->len > 0)
                    names.emplace_back (event->name);

                p += sizeof (inotify_event) + event->len;
            }

        return names;
    }

private:
    const int fd;
};

/** Acts as a user without special rights while it lives (root may write anywhere). */
struct UnprivilegedUser
{
    UnprivilegedUser() : wasRoot (::geteuid() == 0)
    {
        acting = ! wasRoot || (::setegid (65534) == 0 && ::seteuid (65534) == 0);
    }

    ~UnprivilegedUser()
    {
        if (wasRoot)
        {
            [[maybe_unused]] const auto uid = ::seteuid (0);
            [[maybe_unused]] const auto gid = ::setegid (0);
        }
    }

    const bool wasRoot;
    bool acting = false;
};
} // namespace

// A name as long as the file system takes (255 bytes with the extension) saves: the temporary
// file beside it has a short name of its own.
TEST (AtomicFileWriter, NamesUpToTheFileSystemsLimitSave)
{
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));

    const struct
    {
        const char* what;
        juce::String name;
    } cases[] = {
        { "250 ASCII bytes and the extension", juce::String::repeatedString ("a", 250) + ".zubo" },
        { "125 two-byte letters and the extension", juce::String::repeatedString (e, 125) + ".zubo" },
        { "255 bytes without an extension", juce::String::repeatedString ("b", 255) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = freshFolder ("long");
        const auto file = folder.getChildFile (c.name);
        ASSERT_EQ (c.name.getNumBytesAsUTF8(), 255u);

        const auto result = writeText (file, "saved");

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (file.loadFileAsString(), "saved");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }
}

// Every temporary file has the one form that no preset or settings save can make (no extension,
// a fixed length): "." + "qtmp-" + 12 lowercase hex digits, a new one for every save.
TEST (AtomicFileWriter, TemporaryFilesHaveOneShortFormThatNoSaveMakes)
{
    const auto folder = freshFolder ("watched");
    const auto preset = folder.getChildFile ("Lead.zubo");
    const auto settings = folder.getChildFile ("settings.pref");
    CreatedNames created (folder);
    ASSERT_TRUE (created.isWatching());

    constexpr int saves = 20;

    for (int i = 0; i < saves; ++i)
    {
        ASSERT_TRUE (writeText (preset, "preset " + juce::String (i)).wasOk());
        ASSERT_TRUE (writeText (settings, "settings " + juce::String (i)).wasOk());
    }

    const std::regex form (R"(\.qtmp-[0-9a-f]{12})");
    std::set<std::string> distinct;

    for (const auto& name : created.read())
    {
        EXPECT_TRUE (std::regex_match (name, form)) << name;
        EXPECT_TRUE (AtomicFileWriter::isTemporaryName (name.c_str())) << name;
        distinct.insert (name);
    }

    EXPECT_EQ (distinct.size(), (size_t) 2 * saves);
}

// Two instances saving on two host threads at the same moment (run this under ThreadSanitizer):
// the names of the temporary files come from a source that each thread may use.
TEST (AtomicFileWriter, TwoThreadsSaveAtOnce)
{
    const auto folder = freshFolder ("threads");
    std::atomic<int> failures { 0 };
    constexpr int saves = 200;

    const auto saveOften = [&] (const juce::File& file)
    {
        for (int i = 0; i < saves; ++i)
            if (writeText (file, juce::String (i)).failed())
                ++failures;
    };

    std::thread first (saveOften, folder.getChildFile ("A.zubo"));
    std::thread second (saveOften, folder.getChildFile ("B.zubo"));
    first.join();
    second.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (folder.getChildFile ("A.zubo").loadFileAsString(), juce::String (saves - 1));
    EXPECT_EQ (folder.getChildFile ("B.zubo").loadFileAsString(), juce::String (saves - 1));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

// A link whose file does not exist yet (a dot-file manager's link before its first sync, inside
// the folder where the kind's files belong) is saved through: the file at the end is made and
// every link stays as it was. Links that lead in a circle are refused, and stay.
TEST (AtomicFileWriter, ALinkToAFileThatDoesNotExistStaysALink)
{
    const struct
    {
        const char* what;
        bool relative;
        bool twoLinks;
    } cases[] = {
        { "absolute link", false, false },
        { "relative link", true, false },
        { "link to a link", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = freshFolder ("library");
        const auto kept = TestSupport::getDataFolder().getChildFile ("kept");
        ASSERT_TRUE (kept.createDirectory());

        const auto end = kept.getChildFile ("Real.zubo");
        auto leadsTo = end;

        if (c.twoLinks)
        {
            leadsTo = kept.getChildFile ("Middle.zubo");
            ASSERT_TRUE (juce::File::createSymbolicLink (leadsTo, end.getFullPathName(), false));
        }

        const auto link = folder.getChildFile ("Linked.zubo");
        const auto text = c.relative ? leadsTo.getRelativePathFrom (folder) : leadsTo.getFullPathName();
        ASSERT_TRUE (juce::File::createSymbolicLink (link, text, false));

        AtomicFileWriter::Kind kind;
        kind.folder = TestSupport::getDataFolder();
        const auto result = AtomicFileWriter::write (link, "through the link", 16, kind);

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (linkText (link), text.toStdString());
        EXPECT_EQ (end.loadFileAsString(), "through the link");
        EXPECT_FALSE (end.isSymbolicLink());
        EXPECT_EQ (c.twoLinks, leadsTo.isSymbolicLink());
    }

    const auto folder = freshFolder ("circle");
    const auto a = folder.getChildFile ("A.zubo");
    const auto b = folder.getChildFile ("B.zubo");
    ASSERT_TRUE (juce::File::createSymbolicLink (a, "B.zubo", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (b, "A.zubo", false));

    const auto result = writeText (a, "nowhere");

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("circle")) << result.getErrorMessage();
    EXPECT_EQ (linkText (a), "B.zubo");
    EXPECT_EQ (linkText (b), "A.zubo");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

// A writable file in a folder that takes no new file (an installer's shared folder), saved
// directly or through a link, is written in place: the same file (inode) holds the new content,
// longer or shorter than the old. When that write fails part way (here the disk fills up), the
// old bytes are put back; when it fails at once, nothing was changed; either way the file keeps
// its old bytes and the result says which. An old file larger than any file of its kind is not
// read back whole: the save is refused.
TEST (AtomicFileWriter, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    const juce::String oldContent = juce::String::repeatedString ("old ", 64);
    const juce::String longer = juce::String::repeatedString ("new ", 100);

    const struct
    {
        const char* what;
        bool throughALink;
        juce::String newContent;
        std::optional<rlim_t> fileSizeLimit;
        juce::int64 maxSize;
        const char* reason; // none: saved
    } cases[] = {
        { "longer content", false, longer, {}, 4096, nullptr },
        { "shorter content", false, "new", {}, 4096, nullptr },
        { "through a link", true, longer, {}, 4096, nullptr },
        { "the disk fills up part way", false, longer, 300, 4096, "its old content was put back" },
        { "the disk is full from the start", false, longer, 0, 4096, "it was left as it was" },
        { "an old file larger than any of its kind", false, "new", {}, oldContent.length() - 1, "it is larger than any test file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shared = freshFolder ("shared");
        const auto file = shared.getChildFile ("Installed.zubo");
        ASSERT_TRUE (file.replaceWithText (oldContent));
        std::filesystem::permissions (file.getFullPathName().toStdString(), std::filesystem::perms (0666));
        std::filesystem::permissions (shared.getFullPathName().toStdString(), std::filesystem::perms (0555));

        const auto library = TestSupport::getDataFolder().getChildFile ("library");
        ASSERT_TRUE (library.createDirectory());
        std::filesystem::permissions (library.getFullPathName().toStdString(), std::filesystem::perms::all);
        const auto link = library.getChildFile ("Linked.zubo");
        ASSERT_TRUE (juce::File::createSymbolicLink (link, file.getFullPathName(), false));

        AtomicFileWriter::Kind kind;
        kind.name = "test file";
        kind.folder = TestSupport::getDataFolder();
        kind.maxSize = c.maxSize;

        const auto inode = inodeOf (file);
        auto result = juce::Result::ok();

        {
            const UnprivilegedUser user;
            ASSERT_TRUE (user.acting);
            std::unique_ptr<TestSupport::DiskFull> diskFull;

            if (c.fileSizeLimit.has_value())
                diskFull = std::make_unique<TestSupport::DiskFull> (*c.fileSizeLimit);

            const auto& target = c.throughALink ? link : file;
            result = AtomicFileWriter::write (target, c.newContent.toRawUTF8(), c.newContent.getNumBytesAsUTF8(), kind);
        }

        std::filesystem::permissions (shared.getFullPathName().toStdString(), std::filesystem::perms::owner_all);

        EXPECT_EQ (inodeOf (file), inode);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (file.loadFileAsString(), c.newContent);
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
            EXPECT_EQ (file.loadFileAsString(), oldContent);
        }
    }
}

// A folder that may be written and searched but not read takes new files and replaced ones, as
// `echo x > folder/file` does. A save that cannot be made says the true reason: the folder may
// not be searched, a folder on the way may not be, or a file stands where the folder should be.
TEST (AtomicFileWriter, AFolderThatMayBeWrittenButNotReadTakesTheSaveAndOtherFoldersSayWhyNot)
{
    const struct
    {
        const char* what;
        const char* path;        // below the test folder
        const char* modeOf;      // this folder, or its parent, gets the mode
        mode_t mode;
        const char* reason;      // none: saved
    } cases[] = {
        { "a new file in a folder of mode 311", "wx/New.zubo", "wx", 0311, nullptr },
        { "an old file in a folder of mode 311", "wx/Old.zubo", "wx", 0311, nullptr },
        { "a folder of mode 666", "rw/New.zubo", "rw", 0666, "its folder may not be searched" },
        { "a folder inside one of mode 600", "closed/inner/New.zubo", "closed", 0600, "a folder on the way to it may not be searched" },
        { "a file in place of the folder", "file/New.zubo", nullptr, 0, "a file is in the way of its folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = freshFolder ("rights");
        const auto target = folder.getChildFile (c.path);
        ASSERT_TRUE (target.getParentDirectory().createDirectory());

        if (juce::String (c.path).startsWith ("file/"))
        {
            ASSERT_TRUE (target.getParentDirectory().deleteRecursively());
            ASSERT_TRUE (target.getParentDirectory().replaceWithText ("a file"));
        }

        if (juce::String (c.path).contains ("Old"))
        {
            ASSERT_TRUE (target.replaceWithText ("old"));
        }

        // The files belong to the user who saves (root may write anywhere).
        if (::geteuid() == 0)
            for (const auto& entry : std::filesystem::recursive_directory_iterator (folder.getFullPathName().toStdString()))
            {
                ASSERT_EQ (::lchown (entry.path().c_str(), 65534, 65534), 0);
            }

        const auto restricted = c.modeOf != nullptr ? folder.getChildFile (c.modeOf) : juce::File();

        if (c.modeOf != nullptr)
        {
            ASSERT_EQ (::chmod (restricted.getFullPathName().toRawUTF8(), c.mode), 0);
        }

        auto result = juce::Result::ok();

        {
            const UnprivilegedUser user;
            ASSERT_TRUE (user.acting);
            result = writeText (target, "saved");
        }

        if (c.modeOf != nullptr)
        {
            ASSERT_EQ (::chmod (restricted.getFullPathName().toRawUTF8(), 0755), 0);
        }

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), "saved");
            EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), juce::String (c.reason));
        }
    }
}
