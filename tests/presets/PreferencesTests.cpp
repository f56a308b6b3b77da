#include "DiskFull.h"
#include "Preferences.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
juce::File freshSettingsFile()
{
    TestSupport::clearDataFolder();
    return TestSupport::getDataFolder().getChildFile ("ZUBO Audio/settings/QUMA-2/settings.pref");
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

TEST (Preferences, FirstRunCreatesTheFoldersAndAFileWithAnEmptyTree)
{
    const auto file = freshSettingsFile();
    ASSERT_FALSE (file.getParentDirectory().exists());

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

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        { "empty file", {} },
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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = freshSettingsFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // (replaceWithData deletes the file when there is nothing to write.)
        ASSERT_TRUE (c.content.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.content.getData(), c.content.getSize()));

        Preferences preferences (file);

        EXPECT_TRUE (preferences.tree.hasType ("preferences"));
        EXPECT_EQ (preferences.tree.getNumChildren(), 0);
        EXPECT_EQ (preferences.tree.getNumProperties(), 0);
        EXPECT_EQ (contentOf (file).toBase64Encoding(), c.content.toBase64Encoding()); // (empty blocks hold no data pointer)

        preferences.tree.appendChild (storedState (0.9f), nullptr);
        EXPECT_EQ (contentOf (file), bytesOf (preferences.tree));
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

// Saves that never finished (a crash, a kill) leave hidden temporary files beside the settings
// file, or beside the file its link leads to. A start removes those that nobody has touched for
// long, and leaves alone one that a save in another instance is writing right now, and every
// file that a save does not make.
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
        juce::File file;
        bool old;
        bool removed;
    } cases[] = {
        { dotFiles.getChildFile (".current_temp1a2b3c4d.pref"), true, true },
        { dotFiles.getChildFile (".current_temp7f_2.pref"), true, true },
        { dotFiles.getChildFile (".current_temp5e6f.pref"), false, false }, // being written (below)
        { dotFiles.getChildFile (".current_template.pref"), true, false },
        { dotFiles.getChildFile ("current_temp1a2b.pref"), true, false },
        { dotFiles.getChildFile (".current_temp1a2b.bak"), true, false },
        { dotFiles.getChildFile (".other_temp1a2b.pref"), true, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.replaceWithText ("x"));

        if (c.old)
        {
            ASSERT_TRUE (c.file.setLastModificationTime (anHourAgo));
        }
    }

    // An old folder and an old link that carry a temporary file's name are not ours either.
    const auto oldFolder = dotFiles.getChildFile (".current_temp99.pref");
    const auto oldLink = dotFiles.getChildFile (".current_temp98.pref");
    ASSERT_TRUE (oldFolder.createDirectory() && oldFolder.setLastModificationTime (anHourAgo));
    ASSERT_TRUE (cases[6].file.createSymbolicLink (oldLink, false));

    {
        juce::FileOutputStream writing (cases[2].file);
        writing << "more";

        Preferences preferences (file);

        writing << " and the rest";
        writing.flush();
        EXPECT_TRUE (writing.getStatus().wasOk());
    }

    for (const auto& c : cases)
        EXPECT_NE (c.file.existsAsFile(), c.removed) << c.file.getFileName();

    EXPECT_EQ (cases[2].file.loadFileAsString(), "xmore and the rest");
    EXPECT_TRUE (oldFolder.isDirectory());
    EXPECT_TRUE (oldLink.isSymbolicLink());
    EXPECT_TRUE (file.isSymbolicLink());
}
