#include "DeadlockWatchdog.h"
#include "PresetTestHelpers.h"

#include <filesystem>
#include <sys/stat.h>

using namespace PresetTest;
using TestSupport::DeadlockWatchdog;

namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::MemoryBlock currentStateOf (FakeProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

bool displayAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** A FIFO in place of the file: opening it to read waits until a writer comes. */
juce::File makeFifo (const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    return file;
}

/** Makes the file the given size: holes, not data, when it grows. */
void resize (const juce::File& file, juce::int64 size)
{
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);
}
} // namespace

TEST (PresetOperations, SavingWritesTheStateAndMakesTheFileCurrent)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;
    RecordingListener listener;
    manager.addListener (&listener);

    rig.processor.setValue ("gain", 0.25f);
    bool savingWhileAsked = false;
    rig.processor.onGetState = [&] { savingWhileAsked = manager.isSaving.load(); };

    const auto file = folder.getChildFile ("Bass/X.zubo");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    manager.savePreset (file);

    EXPECT_TRUE (savingWhileAsked);
    EXPECT_FALSE (manager.isSaving.load());

    const auto saved = contentOf (file);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto state = juce::ValueTree::fromXml (*xml);
    EXPECT_TRUE (state.hasType ("QUMA_2"));
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "gain")["value"], 0.25f);

    const auto record = state.getChildWithName (PresetManager::CurrPresetTreeId);
    EXPECT_EQ (record[PresetManager::CurrPresetFileId].toString(), file.getFullPathName());
    EXPECT_EQ (record[PresetManager::CurrPresetCatId].toString(), "Bass");

    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/X");
    EXPECT_EQ (manager.getCurrentPreset().file, file);
    EXPECT_EQ (describe (manager.getPresetsInCategory ("Bass")), juce::StringArray { "Bass/X" });
    ASSERT_FALSE (listener.changes.empty());
    EXPECT_EQ (describe (listener.changes.back()), "Bass/X");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.listChanges > 0; }));

    manager.removeListener (&listener);
}

TEST (PresetOperations, SavingOverAnExistingFileReplacesItsContent)
{
    const auto folder = freshPresetFolder();
    const auto file = folder.getChildFile ("User/X.zubo");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old preset bytes ", 10000)));

    Rig rig (folder);
    rig.manager->savePreset (file);

    EXPECT_EQ (contentOf (file), currentStateOf (rig.processor));
}

// A file that cannot be written must not become the current preset, and nothing that stands
// at the target (a folder of that name) may be removed.
TEST (PresetOperations, ASaveThatCannotWriteLeavesEverythingAsItWas)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto start = folder.getChildFile ("User/Start.zubo");
    manager.savePreset (start);
    ASSERT_EQ (describe (manager.getCurrentPreset()), "User/Start");

    const auto folderInTheWay = folder.getChildFile ("Bass/Folder.zubo");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    const auto fileInTheWay = folder.getChildFile ("Keys");
    ASSERT_TRUE (fileInTheWay.replaceWithText ("a file where a folder should be"));

    for (const auto& target : { folderInTheWay, fileInTheWay.getChildFile ("X.zubo") })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_TRUE (manager.savePreset (target).failed());

        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Start");
        EXPECT_EQ (manager.getCurrentPreset().file, start);
        EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), start.getFullPathName());
    }

    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_TRUE (fileInTheWay.existsAsFile());
}

// A preset whose name shows nothing (empty, "." or "..", white space only, of any kind) could not
// be told apart or picked in the browser: every save refuses it, with the reason, writes nothing
// and keeps the current preset.
TEST (PresetOperations, ASaveOfANameThatShowsNothingIsRefused)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;
    const auto start = folder.getChildFile ("User/Start.zubo");
    ASSERT_TRUE (manager.savePreset (start).wasOk());
    ASSERT_TRUE (folder.getChildFile ("Drums").createDirectory());

    for (const auto* name : { "User/ .zubo", "User/   .zubo", "User/\t.zubo", "Drums/..zubo", "Drums/...zubo", "Drums/ ",
                              "User/.zubo", "User/\xC2\xA0.zubo", "User/\xE3\x80\x80 \xE2\x80\x83.zubo" })
    {
        const auto file = folder.getChildFile (juce::CharPointer_UTF8 (name));
        SCOPED_TRACE (file.getFullPathName());

        EXPECT_EQ (manager.savePreset (file).getErrorMessage(), juce::String ("its name shows nothing"));
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Start");
    }

    juce::StringArray files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        files.add (file.getRelativePathFrom (folder));

    EXPECT_EQ (files.joinIntoString (", "), "User/Start.zubo");
}

// Characters that show nothing on their own (format and control characters, combining marks with
// nothing to sit on, characters drawn blank such as the Hangul fillers) leave a name that looks
// empty in the browser and the strip, as white space does: a save refuses it with the reason and
// writes nothing. One visible character, in any script, makes a name.
TEST (PresetOperations, ANameWithoutAVisibleCharacterIsRefused)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;

    const auto text = [] (std::initializer_list<juce::juce_wchar> characters)
    {
        juce::String s;

        for (const auto c : characters)
            s += juce::String::charToString (c);

        return s;
    };

    const juce::String showNothing[] {
        text ({ 0x200b }), text ({ 0x200c }), text ({ 0x200d }), text ({ 0x200e }), text ({ 0x200f }),  // zero width, direction marks
        text ({ 0x2060 }), text ({ 0xfeff }), text ({ 0x2062 }), text ({ 0x061c }),                      // joiner, byte order, format
        text ({ 0x3164 }), text ({ 0xffa0 }), text ({ 0x115f }), text ({ 0x1160 }),                      // Hangul fillers
        text ({ 0x2800 }), text ({ 0x1d159 }),                                                           // blank glyphs
        text ({ 0x00ad }), text ({ 0x180e }), text ({ 0x034f }), text ({ 0xfe0f }), text ({ 0xe0020 }),  // ignorable
        text ({ 0x0301 }), text ({ 0x0301, 0x0308 }),                                                    // marks alone
        text ({ 0x0001 }), text ({ 0x007f }),                                                            // controls
        text ({ 0x200b, ' ', 0x3164, 0x2800 }),
    };

    for (const auto& name : showNothing)
    {
        const auto file = folder.getChildFile ("User").getChildFile (name + extension);
        SCOPED_TRACE (juce::String::toHexString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));

        EXPECT_TRUE (manager.fileNameShowsNothing (name));
        EXPECT_EQ (manager.savePreset (file).getErrorMessage(), juce::String ("its name shows nothing"));
        EXPECT_FALSE (file.exists());
    }

    EXPECT_EQ (describe (manager.getCurrentPreset()), "Default Preset/Default Preset");

    const juce::String visible[] {
        text ({ 'A', 0x200b }), text ({ 0x200b, 'A' }), text ({ 'e', 0x0301 }), text ({ 0x3164, 0x3131 }),
        text ({ 0x4e2d, 0x6587 }), text ({ 0x0645, 0x0632, 0x062c }), text ({ 0x1f941 }), text ({ 0x2801 }),
    };

    for (const auto& name : visible)
    {
        const auto file = folder.getChildFile ("User").getChildFile (name + extension);
        SCOPED_TRACE (juce::String::toHexString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));

        EXPECT_FALSE (manager.fileNameShowsNothing (name));
        EXPECT_TRUE (manager.savePreset (file).wasOk());
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/" + name);
    }
}

// The file's bytes go to the load callback when one is set, else to the processor; either way
// the file and the category that the caller gives become current, whatever the file recorded.
TEST (PresetOperations, LoadingAppliesTheFileAndRecordsTheCallersPreset)
{
    for (const bool withCallback : { false, true })
    {
        SCOPED_TRACE (withCallback ? "load callback" : "processor");
        const auto folder = freshPresetFolder();
        const auto file = folder.getChildFile ("User/A.zubo");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        const auto blob = makeBlob (0.8f, juce::File ("/elsewhere/Other.zubo"), "Zed");
        ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));

        Rig rig (folder);
        auto& manager = *rig.manager;
        juce::MemoryBlock received;
        bool loadingWhileCalled = false;

        if (withCallback)
            manager.loadStateCallback = [&] (const void* data, int size) -> std::function<void()>
            {
                received.replaceAll (data, (size_t) size);

                return [&]
                {
                    loadingWhileCalled = manager.isLoadingPreset();
                    rig.processor.setStateInformation (received.getData(), (int) received.getSize());
                };
            };

        manager.loadPreset (PresetManager::Preset (file, "User"));

        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), 0.8f);
        EXPECT_EQ (rig.processor.stateRestores, 1);
        EXPECT_FALSE (manager.isLoadingPreset());
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/A");
        EXPECT_EQ (manager.getCurrentPreset().file, file);
        EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetFileId].toString(), file.getFullPathName());
        EXPECT_EQ (rig.currentPresetRecord()[PresetManager::CurrPresetCatId].toString(), "User");

        if (withCallback)
        {
            EXPECT_TRUE (loadingWhileCalled);
            EXPECT_EQ (received, blob);
        }
    }
}

TEST (PresetOperations, LoadingAnEmptyOrUnreadableFileDoesNothing)
{
    const auto folder = freshPresetFolder();
    const auto empty = folder.getChildFile ("User/Empty.zubo");
    ASSERT_TRUE (empty.create().wasOk());
    const auto aFolder = folder.getChildFile ("User/Folder.zubo");
    ASSERT_TRUE (aFolder.createDirectory());

    Rig rig (folder);
    auto& manager = *rig.manager;
    rig.processor.setValue ("gain", 0.3f);
    manager.savePreset (folder.getChildFile ("User/Start.zubo"));

    for (const auto& file : { empty, aFolder })
    {
        SCOPED_TRACE (file.getFullPathName());
        manager.loadPreset (PresetManager::Preset (file, "User"));

        EXPECT_EQ (rig.processor.stateRestores, 0);
        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), 0.3f);
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Start");
    }
}

// Only a regular file of a preset's size is loaded; anything else is refused without being read,
// and nothing changes: a FIFO named like a preset (opening it to read would wait for a writer),
// a link to a FIFO or to a device, which the scan leaves out as well, and a file larger than any
// real preset, even one that starts with a good state blob (sparse, standing for one that would
// take long to read). A link to a preset kept elsewhere is a preset.
TEST (PresetOperations, OnlyRegularFilesOfAPresetsSizeAreListedAndLoaded)
{
    const auto folder = freshPresetFolder();
    const auto plain = writePreset (folder, "User/Plain.zubo", 0.2f);
    const auto elsewhere = TestSupport::getDataFolder().getChildFile ("Kept");
    const auto fifo = makeFifo (folder.getChildFile ("User/Fifo.zubo"));
    const auto fifoLink = folder.getChildFile ("User/FifoLink.zubo");
    ASSERT_TRUE (makeFifo (elsewhere.getChildFile ("Fifo")).createSymbolicLink (fifoLink, true));
    ASSERT_TRUE (folder.getChildFile ("Bass").createDirectory());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("Bass/Device.zubo"), true));
    ASSERT_TRUE (writePreset (elsewhere, "Linked.zubo", 0.4f).createSymbolicLink (folder.getChildFile ("User/Linked.zubo"), true));

    const auto large = writePreset (folder, "User/Large.zubo", 0.9f);
    resize (large, PresetManager::maxPresetFileSize + 1);
    const auto huge = writePreset (folder, "User/Huge.zubo", 0.9f);
    resize (huge, (juce::int64) 1 << 30);

    Rig rig (folder);
    auto& manager = *rig.manager;
    EXPECT_EQ (describe (manager.getPresetsInCategory (PresetManager::AllCat)),
               juce::StringArray ({ "User/Huge", "User/Large", "User/Linked", "User/Plain" }));
    EXPECT_EQ (categoryNames (manager), juce::StringArray { "User" });

    manager.loadPreset (PresetManager::Preset (plain, "User"));
    const DeadlockWatchdog watchdog (std::chrono::seconds (120), "A preset load waited for a writer of a FIFO");

    for (const auto& file : { fifo, fifoLink, large, huge })
    {
        SCOPED_TRACE (file.getFullPathName());
        manager.loadPreset (PresetManager::Preset (file, "User"));

        EXPECT_EQ (rig.processor.stateRestores, 1);
        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), 0.2f);
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Plain");
    }
}

// Without a display the dialogs cannot open: asking for them must do nothing, now or later.
TEST (PresetOperations, TheDialogsDoNothingWithoutADisplay)
{
    if (displayAvailable())
        GTEST_SKIP() << "a display is available; the dialogs would open";

    const auto folder = freshPresetFolder();
    Rig rig (folder);
    auto& manager = *rig.manager;
    manager.savePreset (folder.getChildFile ("User/Start.zubo"));
    const auto before = currentStateOf (rig.processor);

    manager.savePreset (juce::File());
    manager.loadPreset (PresetManager::Preset (juce::File(), juce::Identifier()));
    manager.loadPreset (PresetManager::Preset (folder.getChildFile ("User/Missing.zubo"), "User"));
    TestSupport::pumpMessages (50);

    EXPECT_EQ (rig.processor.stateRestores, 0);
    EXPECT_EQ (currentStateOf (rig.processor), before);
    EXPECT_EQ (folder.getChildFile ("User").getNumberOfChildFiles (juce::File::findFiles), 1);
}

namespace
{
struct StepCase
{
    juce::String from;
    bool next;
    juce::String to;
};

/** Loads `from` ("Category/Name"), steps once, and checks both the current preset and the
    state that was loaded (each preset file carries its own gain). */
void checkSteps (const juce::File& folder, const std::map<juce::String, float>& gains, std::initializer_list<StepCase> cases)
{
    Rig rig (folder);
    auto& manager = *rig.manager;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from + (c.next ? " -> next" : " -> previous"));
        const auto category = c.from.upToFirstOccurrenceOf ("/", false, false);
        manager.loadPreset (PresetManager::Preset (folder.getChildFile (c.from + extension), category));
        ASSERT_EQ (describe (manager.getCurrentPreset()), c.from);

        manager.incrementPreset (c.next);

        EXPECT_EQ (describe (manager.getCurrentPreset()), c.to);
        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), gains.at (c.to));
    }
}

std::map<juce::String, float> writeLibrary (const juce::File& folder, std::initializer_list<const char*> presets)
{
    std::map<juce::String, float> gains;
    float gain = 0.05f;

    for (const auto* preset : presets)
    {
        writePreset (folder, juce::String (preset) + extension, gain);
        gains[preset] = gain;
        gain += 0.1f;
    }

    return gains;
}
} // namespace

TEST (PresetOperations, SteppingWalksThroughCategoriesAndWrapsAround)
{
    {
        const auto folder = freshPresetFolder();
        const auto gains = writeLibrary (folder, { "Factory Presets/F1", "Factory Presets/F2", "User/U1", "Zed/Z1", "Zed/Z2" });

        checkSteps (folder, gains, {
            { "Factory Presets/F1", true,  "Factory Presets/F2" },
            { "Factory Presets/F2", true,  "User/U1" },
            { "User/U1",            true,  "Zed/Z1" },
            { "Zed/Z2",             true,  "Factory Presets/F1" },
            { "Factory Presets/F1", false, "Zed/Z2" },
            { "Zed/Z1",             false, "User/U1" },
            { "User/U1",            false, "Factory Presets/F2" },
        });
    }

    {
        // One category with presets: stepping wraps within it.
        const auto folder = freshPresetFolder();
        const auto gains = writeLibrary (folder, { "Keys/A", "Keys/B" });

        checkSteps (folder, gains, {
            { "Keys/B", true,  "Keys/A" },
            { "Keys/A", false, "Keys/B" },
        });
    }
}

TEST (PresetOperations, SteppingFromOutsideTheIndexStartsFromTheFirstPreset)
{
    const auto folder = freshPresetFolder();
    const auto gains = writeLibrary (folder, { "Bass/B1", "Bass/B2", "Zed/Z1" });

    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? "next" : "previous");

        // The current preset's category is not in the index ("Default Preset" at start).
        {
            Rig rig (folder);
            rig.manager->incrementPreset (next);
            EXPECT_EQ (describe (rig.manager->getCurrentPreset()), "Bass/B1");
            EXPECT_FLOAT_EQ (rig.processor.value ("gain"), gains.at ("Bass/B1"));
        }

        // The current preset's category is "User", which holds no presets once its file is gone.
        // The current preset's name is gone from its category, which still holds presets.
        const struct
        {
            const char* saved;
            const char* expected;
        } goneCases[] = { { "User/Tmp", "Bass/B1" }, { "Zed/Gone", "Zed/Z1" } };

        for (const auto& c : goneCases)
        {
            SCOPED_TRACE (c.saved);
            Rig rig (folder);
            auto& manager = *rig.manager;
            const auto saved = folder.getChildFile (juce::String (c.saved) + extension);
            manager.savePreset (saved);
            ASSERT_TRUE (saved.deleteFile());
            manager.rescanAndUpdate();
            TestSupport::pumpMessages (20);
            ASSERT_EQ (describe (manager.getCurrentPreset()), c.saved);

            manager.incrementPreset (next);
            EXPECT_EQ (describe (manager.getCurrentPreset()), c.expected);
        }
    }
}

// Presets that became unreadable after the scan (a FIFO put in a preset's place, a preset grown
// too large) are passed over, and stepping neither waits on them nor sticks there. The next
// rescan drops the FIFO and keeps the large file, which is still a file.
TEST (PresetOperations, SteppingPassesOverPresetsThatCannotBeRead)
{
    const auto folder = freshPresetFolder();
    const auto gains = writeLibrary (folder, { "User/A", "User/B", "User/C", "User/D" });
    Rig rig (folder);
    auto& manager = *rig.manager;

    makeFifo (folder.getChildFile ("User/B.zubo"));
    resize (folder.getChildFile ("User/C.zubo"), PresetManager::maxPresetFileSize + 1);
    const DeadlockWatchdog watchdog (std::chrono::seconds (120), "Stepping waited for a writer of a FIFO");

    const StepCase cases[] = { { "User/A", true, "User/D" }, { "User/D", false, "User/A" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from + (c.next ? " -> next" : " -> previous"));
        manager.loadPreset (PresetManager::Preset (folder.getChildFile (c.from + extension), "User"));
        manager.incrementPreset (c.next);

        EXPECT_EQ (describe (manager.getCurrentPreset()), c.to);
        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), gains.at (c.to));
    }

    manager.rescanAndUpdate();
    EXPECT_EQ (describe (manager.getPresetsInCategory ("User")), juce::StringArray ({ "User/A", "User/C", "User/D" }));
}

TEST (PresetOperations, SteppingWithoutAnyPresetDoesNothing)
{
    const auto folder = freshPresetFolder();
    Rig rig (folder);
    const auto before = currentStateOf (rig.processor);

    rig.manager->incrementPreset (true);
    rig.manager->incrementPreset (false);
    TestSupport::pumpMessages (20);

    EXPECT_EQ (rig.processor.stateRestores, 0);
    EXPECT_FALSE (rig.currentPresetRecord().isValid());
    EXPECT_EQ (currentStateOf (rig.processor), before);
}

// A host restores a project saved on another machine or before presets moved: the recorded
// preset is looked up again by category and name.
TEST (PresetOperations, ARestoredStateIsMatchedAgainstTheIndex)
{
    const auto folder = freshPresetFolder();
    writeLibrary (folder, { "User/Warm", "Bass/Warm", "Bass/Deep" });
    const auto old = juce::File ("/old/machine/presets");

    const struct
    {
        juce::String recordedPath, recordedCategory, expected;
        juce::File expectedFile;
    } cases[] = {
        { "Bass/Warm.zubo", "Bass", "Bass/Warm", folder.getChildFile ("Bass/Warm.zubo") },
        { "Keys/Deep.zubo", "Keys", "Bass/Deep", folder.getChildFile ("Bass/Deep.zubo") },
        { "Keys/Gone.zubo", "Keys", "Default Preset/Default Preset", juce::File() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.recordedCategory + "/" + c.recordedPath);
        Rig rig (folder);
        RecordingListener listener;
        rig.manager->addListener (&listener);
        rig.manager->loadPreset (PresetManager::Preset (folder.getChildFile ("User/Warm.zubo"), "User"));

        const auto blob = makeBlob (0.6f, old.getChildFile (c.recordedPath), c.recordedCategory);
        rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), 0.6f);
        EXPECT_EQ (describe (rig.manager->getCurrentPreset()), c.expected);
        EXPECT_EQ (rig.manager->getCurrentPreset().file, c.expectedFile);
        EXPECT_EQ (describe (listener.changes.back()), c.expected);

        rig.manager->removeListener (&listener);
    }
}

TEST (PresetOperations, TheRecordIsOneChildAndIgnoredWithoutAFileOrCategory)
{
    const auto folder = freshPresetFolder();
    writeLibrary (folder, { "Bass/Warm" });
    Rig rig (folder);
    auto& manager = *rig.manager;
    auto& state = rig.processor.apvts.state;

    manager.setCurrentPreset (folder.getChildFile ("Bass/Warm.zubo"), "Bass");
    manager.setCurrentPreset (folder.getChildFile ("Bass/Warm.zubo"), "Bass");
    EXPECT_EQ (state.getChild (state.getNumChildren() - 1).getType(), PresetManager::CurrPresetTreeId);

    int records = 0;

    for (const auto& child : state)
        records += child.hasType (PresetManager::CurrPresetTreeId) ? 1 : 0;

    EXPECT_EQ (records, 1);

    manager.setCurrentPreset (juce::File(), "Bass");
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");

    manager.setCurrentPreset (folder.getChildFile ("Bass/Warm.zubo"), "");
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");

    // A restored state without the record leaves the current preset alone.
    const auto blob = makeBlob (0.6f);
    rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (describe (manager.getCurrentPreset()), "Bass/Warm");
}
