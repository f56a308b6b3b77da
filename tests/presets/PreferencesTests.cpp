#include "DiskFull.h"
#include "Preferences.h"
#include "StateLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File freshSettingsFile()
{
    TestSupport::clearDataFolder();
    return TestSupport::getDataFolder().getChildFile ("ZUBO Audio/settings/QUMA-2/settings.pref");
}

/** A fresh settings file (in a fresh data folder) that holds the bytes. */
juce::File freshSettingsFileHolding (const juce::MemoryBlock& content)
{
    const auto file = freshSettingsFile();
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    return file;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** What the file holds, read the plain JUCE way (only used on files that we wrote). */
juce::ValueTree treeInFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    return juce::ValueTree::readFromStream (in);
}

/** A stored default state the way the processor keeps one. */
juce::ValueTree storedState (float gain)
{
    juce::ValueTree state ("QUMA_2");
    state.setProperty ("scale_fac_id", 0.93, nullptr);
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "minMaxId", nullptr).setProperty ("value", gain, nullptr), nullptr);
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "dryWetId", nullptr), nullptr);
    return state;
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        const auto byte = (juce::uint8) v;
        block.append (&byte, 1);
    }

    return block;
}

juce::MemoryBlock operator+ (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

juce::MemoryBlock text (const char* zeroTerminated)
{
    return juce::MemoryBlock (zeroTerminated, std::strlen (zeroTerminated) + 1);
}
} // namespace

// The first run, or a start after one that was killed between making the settings file and
// filling it: an empty file holds nothing to keep.
TEST (Preferences, FirstRunCreatesTheFoldersAndAFileWithAnEmptyTree)
{
    for (const bool emptyFile : { false, true })
    {
        SCOPED_TRACE (emptyFile ? "an empty file" : "no file");
        const auto file = freshSettingsFile();
        ASSERT_FALSE (file.getParentDirectory().exists());

        if (emptyFile)
        {
            ASSERT_TRUE (file.create().wasOk());
        }

        Preferences preferences (file);

        ASSERT_TRUE (file.existsAsFile());
        const auto stored = treeInFile (file);
        EXPECT_TRUE (stored.hasType ("preferences"));
        EXPECT_EQ (stored.getNumChildren(), 0);
        EXPECT_EQ (stored.getNumProperties(), 0);
        EXPECT_TRUE (preferences.tree.isEquivalentTo (stored));

        preferences.tree.appendChild (storedState (0.25f), nullptr);
        EXPECT_TRUE (treeInFile (file).isEquivalentTo (preferences.tree));
    }
}

// A settings file as version 1.2.0 writes it: the stored default state with its 17 parameters,
// the window scale, the panel and help switches and the current preset.
TEST (Preferences, ReadsAnInstalledSettingsFileWithoutWritingIt)
{
    const auto file = freshSettingsFile();
    const auto fixture = juce::File (QUMA_TEST_FIXTURES).getChildFile ("presets/settings-v1.2.0.pref");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (fixture.copyFileTo (file));

    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (longAgo));

    Preferences preferences (file);

    EXPECT_TRUE (preferences.tree.isEquivalentTo (treeInFile (fixture)));

    const auto stored = preferences.tree.getChildWithName ("QUMA_2");
    ASSERT_TRUE (stored.isValid());
    EXPECT_DOUBLE_EQ ((double) stored["scale_fac_id"], 0.9300000071525574);
    EXPECT_TRUE ((bool) stored["adv_panel"]);
    EXPECT_DOUBLE_EQ ((double) stored.getChildWithProperty ("id", "transientBoostId")["value"], 24.0);
    EXPECT_EQ (stored.getChildWithName ("Curr_Preset")["Curr_Cat"].toString(), "User");
    EXPECT_EQ (stored.getNumChildren(), 18);

    EXPECT_EQ (file.getLastModificationTime(), longAgo);
    EXPECT_EQ (contentOf (file), contentOf (fixture));
}

// Everything a value tree can hold comes back as it was written (the file is read by our own
// bounds-checked reader, not by juce::ValueTree::readFromStream).
TEST (Preferences, ReadsEveryKindOfValueBack)
{
    const auto file = freshSettingsFile();

    juce::ValueTree stored ("preferences");
    auto child = storedState (0.1f);
    const char binary[] = { 0, 1, 2, (char) 0xff };
    child.setProperty ("int", -123456, nullptr)
         .setProperty ("int64", (juce::int64) 1 << 40, nullptr)
         .setProperty ("on", true, nullptr)
         .setProperty ("off", false, nullptr)
         .setProperty ("double", -2.5e-7, nullptr)
         .setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f""e")), nullptr)
         .setProperty ("empty", juce::String(), nullptr)
         .setProperty ("binary", juce::var (juce::MemoryBlock (binary, sizeof (binary))), nullptr)
         .setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0, false } }, nullptr)
         .setProperty ("void", juce::var(), nullptr);
    stored.appendChild (child, nullptr);
    stored.appendChild (juce::ValueTree ("other"), nullptr);

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytesOf (stored).getData(), bytesOf (stored).getSize()));

    Preferences preferences (file);

    EXPECT_TRUE (preferences.tree.isEquivalentTo (stored)) << preferences.tree.toXmlString();
}

// Unusable content is ignored: the tree starts empty and the file is left alone until the first
// change replaces it. Several of these make juce::ValueTree::readFromStream reserve gigabytes,
// loop for minutes or overflow the stack.
TEST (Preferences, IgnoresUnusableFileContentUntilTheFirstChangeReplacesIt)
{
    const auto preferencesType = text ("preferences");
    const auto noProperties = bytes ({ 0 });
    const auto hugeCount = bytes ({ 4, 0xff, 0xff, 0xff, 0x7f });

    juce::ValueTree foreign ("QUMA_2");
    foreign.appendChild (storedState (0.3f), nullptr);

    juce::ValueTree valid ("preferences");
    valid.appendChild (storedState (0.3f), nullptr);
    const auto validBytes = bytesOf (valid);

    juce::MemoryOutputStream nested;
    nested << preferencesType << noProperties << bytes ({ 1, 1 });

    for (int level = 0; level < 200000; ++level)
        nested << text ("a") << noProperties << bytes ({ 1, 1 });

    const auto deepNesting = nested.getMemoryBlock();

    // More than a state may hold (each bound, plus one); JUCE's tree looks each property up
    // among the others, and pools each distinct name.
    const auto withProperties = [] (juce::ValueTree node, int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            node.setProperty ("p" + juce::String (i), i, nullptr);
        return node;
    };

    juce::ValueTree manyNodes ("preferences"), manyProperties ("preferences");

    for (int i = 1; i < StateLimits::maxNodes; ++i)
        manyNodes.appendChild (juce::ValueTree ("n"), nullptr);

    for (int done = 0; done < StateLimits::maxProperties; done += StateLimits::maxPropertiesOnANode)
        manyProperties.appendChild (withProperties (juce::ValueTree ("n"), done, StateLimits::maxPropertiesOnANode), nullptr);

    manyNodes.getChild (0).appendChild (juce::ValueTree ("n"), nullptr);
    manyProperties.setProperty ("p", 1, nullptr);

    // Each item of an array counts as a property; the text of names and values together holds
    // no more than a host's chunk does, beside the settings' own entries. An array of empty items
    // takes a byte each, and took JUCE's reader sixteen bytes of memory for each.
    juce::Array<juce::var> emptyItems;
    emptyItems.resize (StateLimits::maxProperties);
    const auto withValue = [] (const juce::var& value) { return juce::ValueTree ("preferences").setProperty ("p", value, nullptr); };

    // A settings file larger than any the plug-in writes: a stored default within the bounds of a
    // chunk, and the settings' own entries, take less than twice a chunk's text.
    juce::Array<juce::var> fillingItems;
    fillingItems.resize (2 * (int) StateLimits::maxTextBytes);

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        { "text", text ("this is not a settings file") },
        { "tree of another type", bytesOf (foreign) },
        { "truncated tree", juce::MemoryBlock (validBytes.getData(), validBytes.getSize() / 2) },
        { "type without its end", juce::MemoryBlock ("preferences", 11) },
        { "huge child count", preferencesType + noProperties + hugeCount },
        { "huge property count", preferencesType + hugeCount },
        { "huge binary value", preferencesType + bytes ({ 1 }) + text ("p") + hugeCount + bytes ({ 8 }) },
        { "huge array", preferencesType + bytes ({ 1 }) + text ("p") + bytes ({ 1, 7 }) + hugeCount },
        { "negative count", preferencesType + bytes ({ 0x81, 1 }) },
        { "repeated property", preferencesType + bytes ({ 2 }) + text ("p") + bytes ({ 0 }) + text ("p") + bytes ({ 0, 0 }) },
        { "over-long number", preferencesType + bytes ({ 5, 1, 0, 0, 0, 0 }) },
        { "very deep nesting", deepNesting },
        { "properties on one node", bytesOf (withProperties (juce::ValueTree ("preferences"), 0, StateLimits::maxPropertiesOnANode + 1)) },
        { "nodes", bytesOf (manyNodes) },
        { "properties in all", bytesOf (manyProperties) },
        { "items of an array", bytesOf (withValue (emptyItems)) },
        { "text", bytesOf (withValue (juce::String::repeatedString ("x", (int) StateLimits::maxTextBytes + 128 * 1024))) },
        { "a binary value", bytesOf (withValue (juce::MemoryBlock (StateLimits::maxTextBytes + 128 * 1024, true))) },
        { "one array of empty items filling more than a settings file holds", bytesOf (withValue (fillingItems)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = freshSettingsFileHolding (c.content);

        Preferences preferences (file);

        EXPECT_TRUE (preferences.tree.hasType ("preferences"));
        EXPECT_EQ (preferences.tree.getNumChildren(), 0);
        EXPECT_EQ (preferences.tree.getNumProperties(), 0);
        EXPECT_EQ (contentOf (file), c.content);

        preferences.tree.appendChild (storedState (0.9f), nullptr);
        EXPECT_EQ (contentOf (file), bytesOf (preferences.tree));
    }
}

// Names and text that are not UTF-8 (a damaged file, or one that another program wrote) are read
// as the characters that JUCE decodes of them, so that what the plug-in writes of them reads back
// as the same tree.
TEST (Preferences, TextThatIsNotUtf8IsWrittenSoThatItReadsBackTheSame)
{
    juce::MemoryBlock found;
    ASSERT_TRUE (juce::File (QUMA_FUZZ_SEEDS).getChildFile ("fuzz_preferences/damaged-name-written-back-otherwise.pref").loadFileAsData (found));

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        { "a name with a broken sequence", text ("preferences") + bytes ({ 1, 1 }) + text ("p\xc0q") + bytes ({ 0, 0 }) },
        { "a type with a broken sequence", text ("preferences") + bytes ({ 0, 1, 1 }) + text ("QUMA\xe0_2") + bytes ({ 0, 0 }) },
        { "a value with a lone continuation byte", text ("preferences") + bytes ({ 1, 1 }) + text ("p") + bytes ({ 1, 5, 5 }) + text ("a\x80z") + bytes ({ 0 }) },
        { "found by fuzzing", found },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = freshSettingsFileHolding (c.content);

        {
            Preferences preferences (file);
            ASSERT_EQ (preferences.tree.getNumProperties() + preferences.tree.getNumChildren(), 1);
            preferences.tree.setProperty ("written", true, nullptr);
        }

        Preferences again (file);
        EXPECT_EQ (bytesOf (again.tree), contentOf (file));
    }
}

TEST (Preferences, AFolderInPlaceOfTheFileKeepsTheSettingsInMemory)
{
    const auto file = freshSettingsFile();
    ASSERT_TRUE (file.createDirectory());

    Preferences preferences (file);
    preferences.tree.appendChild (storedState (0.4f), nullptr);
    preferences.tree.setProperty ("x", 1, nullptr);

    EXPECT_EQ (preferences.tree.getNumChildren(), 1);
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (file.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (Preferences, AShorterTreeReplacesALongerFileCompletely)
{
    const auto file = freshSettingsFile();
    juce::ValueTree stored ("preferences");
    stored.appendChild (storedState (0.2f).setProperty ("padding", juce::String::repeatedString ("x", 20000), nullptr), nullptr);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytesOf (stored).getData(), bytesOf (stored).getSize()));

    Preferences preferences (file);
    preferences.tree.removeChild (0, nullptr);

    EXPECT_EQ (contentOf (file), bytesOf (juce::ValueTree ("preferences")));
}

// Every change anywhere in the tree rewrites the file at once; storing the default state again
// (remove the old one, append the new one) leaves exactly one, the latest.
TEST (Preferences, EveryChangeIsWrittenAtOnce)
{
    const auto file = freshSettingsFile();
    Preferences preferences (file);
    auto& tree = preferences.tree;

    const auto fileMatchesTree = [&] { return treeInFile (file).isEquivalentTo (tree); };

    tree.appendChild (storedState (0.1f), nullptr);
    EXPECT_TRUE (fileMatchesTree());

    tree.getChild (0).getChild (1).setProperty ("value", 42.0, nullptr);
    EXPECT_TRUE (fileMatchesTree());

    tree.appendChild (juce::ValueTree ("other"), nullptr);
    tree.moveChild (1, 0, nullptr);
    EXPECT_TRUE (fileMatchesTree());

    tree.getChild (1).removeProperty ("scale_fac_id", nullptr);
    EXPECT_TRUE (fileMatchesTree());

    tree.removeChild (0, nullptr);
    EXPECT_TRUE (fileMatchesTree());

    for (const auto gain : { 0.6f, 0.8f })
    {
        tree.removeChild (tree.getChildWithName ("QUMA_2"), nullptr);
        tree.appendChild (storedState (gain), nullptr);
    }

    const auto stored = treeInFile (file);
    ASSERT_EQ (stored.getNumChildren(), 1);
    EXPECT_TRUE (stored.getChild (0).isEquivalentTo (storedState (0.8f)));
}

// A save that cannot finish (here the disk fills up: the process may not grow any file past a
// few bytes) leaves the old file exactly as it was, and no stray file beside it.
TEST (Preferences, ASaveCutShortLeavesTheOldFileWhole)
{
    const auto file = freshSettingsFile();
    Preferences preferences (file);
    preferences.tree.appendChild (storedState (0.3f), nullptr);
    const auto before = contentOf (file);
    ASSERT_GT (before.getSize(), 64u);

    {
        const TestSupport::DiskFull diskFull (64);
        preferences.tree.getChild (0).setProperty ("padding", juce::String::repeatedString ("x", 40000), nullptr);
    }

    EXPECT_EQ (contentOf (file), before);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // The next save that can finish writes the whole tree.
    preferences.tree.getChild (0).setProperty ("padding", "y", nullptr);
    EXPECT_EQ (contentOf (file), bytesOf (preferences.tree));
}

// Dot-file managers keep the settings file elsewhere and leave a symbolic link in its place.
// A save writes the file at the end of the links (by a temporary file beside it, renamed over
// it), and every link stays a link.
TEST (Preferences, ASettingsFileThatIsALinkIsSavedThroughIt)
{
    struct Case
    {
        const char* name;
        bool relative;  // the link names its target relative to its own folder
        bool twoLinks;  // the link leads to another link, which leads to the file
    };

    const Case cases[] = {
        { "absolute link", false, false },
        { "relative link", true, false },
        { "link to a link", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = freshSettingsFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());

        const auto dotFiles = TestSupport::getDataFolder().getChildFile ("dotfiles/quma");
        ASSERT_TRUE (dotFiles.createDirectory());
        const auto target = dotFiles.getChildFile ("settings.pref");
        const auto empty = bytesOf (juce::ValueTree ("preferences"));
        ASSERT_TRUE (target.replaceWithData (empty.getData(), empty.getSize()));

        auto linkTarget = target;
        if (c.twoLinks)
        {
            linkTarget = dotFiles.getChildFile ("current.pref");
            ASSERT_TRUE (target.createSymbolicLink (linkTarget, false));
        }

        const auto linkText = c.relative ? linkTarget.getRelativePathFrom (file.getParentDirectory())
                                         : linkTarget.getFullPathName();
        ASSERT_TRUE (juce::File::createSymbolicLink (file, linkText, false));

        Preferences preferences (file);
        preferences.tree.appendChild (storedState (0.6f), nullptr);

        EXPECT_TRUE (file.isSymbolicLink());
        std::error_code notALink;
        EXPECT_EQ (std::filesystem::read_symlink (file.getFullPathName().toStdString(), notALink).string(), linkText.toStdString());
        if (c.twoLinks)
        {
            EXPECT_TRUE (linkTarget.isSymbolicLink());
        }

        EXPECT_EQ (contentOf (target), bytesOf (preferences.tree));
        EXPECT_EQ (dotFiles.getNumberOfChildFiles (juce::File::findFiles, "*"), c.twoLinks ? 2 : 1);
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

        // The next instance reads what was saved through the link.
        Preferences next (file);
        EXPECT_TRUE (next.tree.isEquivalentTo (preferences.tree));
    }
}

// A settings file that is a link. Those that users make are saved through: a settings file of
// theirs kept elsewhere, a link to another file of the settings folder (not made yet), the
// settings folder linked to another disk. Those planted to lead to a file outside that is not a
// settings file are refused with the reason, and nothing outside changes.
TEST (Preferences, ASaveWritesThroughALinkOnlyIntoTheSettingsFolderOrOverASettingsFile)
{
    struct Case
    {
        const char* what;
        const char* linkAt;   // "file" (the settings file) or "folder" (its folder)
        const char* linkTo;   // "~" is the home folder, else beside the settings file
        const char* end;      // the file the save writes, or would write
        const char* reason;   // none: saved
    };

    const Case cases[] = {
        { "a planted link to the shell's start file", "file", "~/.bashrc", "~/.bashrc",
          "it is a link to a file outside the settings folder that is not a settings file" },
        { "a planted link to an autostart entry not made yet", "file", "~/.config/autostart/evil.desktop",
          "~/.config/autostart/evil.desktop", "the file does not exist" },
        { "a link to a settings file kept elsewhere", "file", "~/dotfiles/settings.pref", "~/dotfiles/settings.pref", nullptr },
        { "a link to another file of the settings folder", "file", "previous.pref", "previous.pref", nullptr },
        { "the settings folder on another disk", "folder", "~/disk/QUMA-2", "~/disk/QUMA-2/settings.pref", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = freshSettingsFile();
        const auto home = TestSupport::getDataFolder().getChildFile ("home");
        const auto place = [&] (const juce::String& path)
        {
            return path.startsWith ("~/") ? home.getChildFile (path.substring (2)) : file.getSiblingFile (path);
        };

        ASSERT_TRUE (home.getChildFile (".config/autostart").createDirectory());
        ASSERT_TRUE (home.getChildFile ("disk/QUMA-2").createDirectory());
        ASSERT_TRUE (home.getChildFile (".bashrc").replaceWithText ("export PATH=\"$HOME/bin:$PATH\"\n"));
        ASSERT_TRUE (home.getChildFile ("dotfiles").createDirectory());
        const auto empty = bytesOf (juce::ValueTree ("preferences"));
        ASSERT_TRUE (home.getChildFile ("dotfiles/settings.pref").replaceWithData (empty.getData(), empty.getSize()));

        const auto link = juce::String (c.linkAt) == "folder" ? file.getParentDirectory() : file;
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File::createSymbolicLink (link, place (c.linkTo).getFullPathName(), false));

        const auto outsideBefore = TestSupport::snapshotOf (home);
        auto result = juce::Result::ok();

        {
            Preferences preferences (file);
            result = preferences.storeChild (storedState (0.6f));
        }

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (treeInFile (place (c.end)).getChildWithName ("QUMA_2")["scale_fac_id"], juce::var (0.93));
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), juce::String (c.reason));
            EXPECT_EQ (TestSupport::snapshotOf (home), outsideBefore);
        }

        EXPECT_EQ (link.getLinkedTarget(), place (c.linkTo));
    }
}

// Saves that never finished (a crash, a kill) leave hidden temporary files beside the file at
// the end of the settings file's links. A start removes those that nobody has touched for long,
// and leaves alone one that a save in another instance is writing right now, every file that a
// save does not make (a user's look-alike copies, links, folders, names that are not UTF-8),
// and temporary files in any other folder.
TEST (Preferences, AStartRemovesTheTemporaryFilesOfSavesThatNeverFinished)
{
    const auto file = freshSettingsFile();
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    const auto dotFiles = TestSupport::getDataFolder().getChildFile ("dotfiles");
    ASSERT_TRUE (dotFiles.createDirectory());
    const auto linked = dotFiles.getChildFile ("current.pref");
    const auto empty = bytesOf (juce::ValueTree ("preferences"));
    ASSERT_TRUE (linked.replaceWithData (empty.getData(), empty.getSize()));
    ASSERT_TRUE (linked.createSymbolicLink (file, false));

    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    const struct
    {
        std::string path;
        bool old;
        bool removed;
    } cases[] = {
        { dotFiles.getChildFile (".qtmp-0123456789ab").getFullPathName().toStdString(), true, true },
        { dotFiles.getChildFile (".qtmp-a1b2c3d4e5f6").getFullPathName().toStdString(), false, false }, // being written (below)
        { dotFiles.getChildFile (".current_temp1a2b3c4d.pref").getFullPathName().toStdString(), true, false },
        { dotFiles.getChildFile (".current_temp2.pref").getFullPathName().toStdString(), true, false },
        { dotFiles.getChildFile (".qtmp-0123456789AB").getFullPathName().toStdString(), true, false },
        { dotFiles.getChildFile (".qtmp-0123456789abc").getFullPathName().toStdString(), true, false },
        { dotFiles.getChildFile (".qtmp-0123456789ab.pref").getFullPathName().toStdString(), true, false },
        { folder.getChildFile (".settings_temp2.pref").getFullPathName().toStdString(), true, false },
        { folder.getChildFile (".qtmp-00000000000a").getFullPathName().toStdString(), true, false }, // beside the link only
        { dotFiles.getFullPathName().toStdString() + "/D\xe9j\xe0 Vu.pref", true, false },
        { dotFiles.getFullPathName().toStdString() + "/" + std::string (60, '\x80'), true, false },
    };

    const auto exists = [] (const std::string& path) { return ::access (path.c_str(), F_OK) == 0; };

    // Gone before the next test clears the data folder: JUCE's listing of a folder corrupts the
    // heap on a name that is not UTF-8.
    const std::shared_ptr<void> removeAtEnd (nullptr, [&cases] (void*)
    {
        for (const auto& c : cases)
            ::unlink (c.path.c_str());
    });

    for (const auto& c : cases)
    {
        const auto fd = ::open (c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << c.path;
        ASSERT_EQ (::write (fd, "x", 1), 1);
        ::close (fd);

        if (c.old)
        {
            const timespec times[2] = { { anHourAgo.toMilliseconds() / 1000, 0 }, { anHourAgo.toMilliseconds() / 1000, 0 } };
            ASSERT_EQ (::utimensat (AT_FDCWD, c.path.c_str(), times, 0), 0);
        }
    }

    // An old folder and an old link that carry a temporary file's name are not ours either, nor
    // is the old file that the link leads to.
    const auto oldFolder = dotFiles.getChildFile (".qtmp-99999999999f");
    const auto oldLink = dotFiles.getChildFile (".qtmp-98989898989f");
    const auto ledTo = folder.getChildFile (".qtmp-97979797979f");
    ASSERT_TRUE (oldFolder.createDirectory() && oldFolder.setLastModificationTime (anHourAgo));
    ASSERT_TRUE (ledTo.replaceWithText ("x") && ledTo.setLastModificationTime (anHourAgo));
    ASSERT_TRUE (ledTo.createSymbolicLink (oldLink, false));

    {
        juce::FileOutputStream writing (juce::File (cases[1].path));
        writing << "more";

        Preferences preferences (file);

        writing << " and the rest";
        writing.flush();
        EXPECT_TRUE (writing.getStatus().wasOk());
    }

    for (const auto& c : cases)
        EXPECT_NE (exists (c.path), c.removed) << c.path;

    EXPECT_EQ (juce::File (cases[1].path).loadFileAsString(), "xmore and the rest");
    EXPECT_TRUE (oldFolder.isDirectory());
    EXPECT_TRUE (oldLink.isSymbolicLink());
    EXPECT_TRUE (ledTo.existsAsFile());
    EXPECT_TRUE (file.isSymbolicLink());
}

// The settings file is opened without waiting and then checked through the open file: a FIFO
// that takes its place at any moment (here one swapped in and out as fast as the system allows
// while instances start) never makes a start wait for a writer. A start that does wait is found
// by its lack of progress and let go by writing to the FIFO.
TEST (Preferences, ASettingsFileSwappedForAFifoNeverMakesAStartWait)
{
    const auto file = freshSettingsFile();
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    const auto fifo = path (folder.getChildFile ("fifo"));
    const auto regular = path (folder.getChildFile ("regular"));
    const auto swap = path (folder.getChildFile ("swap"));
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0644), 0);

    juce::ValueTree stored ("preferences");
    stored.appendChild (storedState (0.5f), nullptr);
    ASSERT_TRUE (juce::File (regular).replaceWithData (bytesOf (stored).getData(), bytesOf (stored).getSize()));

    constexpr int starts = 5000;
    std::atomic<int> started { 0 }, waited { 0 };
    std::atomic<bool> done { false };

    std::thread instances ([&]
    {
        for (int i = 0; i < starts && waited == 0; ++i)
        {
            Preferences preferences (file);
            ++started;
        }

        done = true;
    });

    auto lastStarted = started.load();
    auto lastProgress = std::chrono::steady_clock::now();

    for (bool toFifo = true; ! done; toFifo = ! toFifo)
    {
        ::link (toFifo ? fifo.c_str() : regular.c_str(), swap.c_str());
        ::rename (swap.c_str(), path (file).c_str());

        const auto now = std::chrono::steady_clock::now();

        if (started != lastStarted)
        {
            lastStarted = started;
            lastProgress = now;
        }
        else if (now - lastProgress > std::chrono::seconds (5))
        {
            if (const auto writer = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
            {
                ++waited;
                ::close (writer);
            }

            lastProgress = now;
        }
    }

    instances.join();
    EXPECT_EQ (waited.load(), 0) << "a start waited for a writer of the FIFO after " << started.load() << " starts";
    EXPECT_EQ (started.load(), starts);
}
