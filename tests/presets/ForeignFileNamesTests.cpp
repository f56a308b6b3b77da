// File names that are not UTF-8 (a preset pack unzipped from another system leaves Latin-1 or
// Windows-1252 names) where they meet JUCE: the string made from a raw name, and the save and
// load dialogs, both JUCE's own file browser and a desktop dialog (zenity) that answers with such
// a path. Then the desktop dialog as a process: what it inherits, one that leaves a process
// behind, and no thread to wait for it. The dialog tests need a display: ctest runs them on a
// private virtual one. Each test chooses its dialog, whatever the machine has installed.
#include "DeadlockWatchdog.h"
#include "DesktopFileDialog.h"
#include "PresetComponent.h"
#include "PresetTestHelpers.h"
#include "RealWindow.h"
#include "ThreadsRefused.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace PresetTest;

namespace
{
const std::string deja = "D\xC3\xA9j\xE0 Vu Pad";                // é in UTF-8, à as the Latin-1 byte 0xE0
const std::string continuationBytes (60, '\x80');                  // 60 lone continuation bytes
const std::string latin1Long = "D\xE9j\xE0 Vu Pad (Analog Strings Ensemble, Wide Stereo Version)";

/** Writes a file whose name is the given bytes, which a juce::File cannot name. */
void writeRawNamed (const juce::File& folder, const std::string& name, const juce::MemoryBlock& content)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE (fd, 0) << path;

    if (fd >= 0)
    {
        EXPECT_EQ (::write (fd, content.getData(), content.getSize()), (ssize_t) content.getSize());
        ::close (fd);
    }
}

/** Presets under names that are not UTF-8 in the preset folder's "User" category. */
void addForeignNames (const juce::File& folder)
{
    const auto user = folder.getChildFile ("User");
    const auto blob = makeBlob (0.9f);

    for (const auto& name : { deja + ".zubo", continuationBytes + ".zubo", latin1Long + ".zubo" })
        writeRawNamed (user, name, blob);
}
} // namespace

// JUCE sizes a string made from UTF-8 by decoding it, and its decoder ends at a broken sequence
// that decodes to 0 (a lone 0x80, 0xE0 before ASCII); the copy went on to the real end of the
// name, past the buffer (under AddressSanitizer: a heap-buffer-overflow here). The string holds
// what the decoder reads, and nothing beyond it.
TEST (ForeignFileNames, AStringMadeFromANameHoldsWhatItsDecoderReads)
{
    struct Case
    {
        std::string name, holds;
    };

    const Case cases[] {
        { deja + ".zubo", "D\xC3\xA9j" },
        { continuationBytes + ".zubo", "" },
        { latin1Long + ".zubo", "D\tj" },                           // é (0xE9) alone decodes to a tab
        { "Kick \xE0 " + std::string (248, 'x'), "Kick " },          // 255 bytes, the file system's limit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.name.data(), (int) c.name.size()));
        const juce::String made (juce::CharPointer_UTF8 (c.name.c_str()));
        EXPECT_EQ (made.toStdString(), c.holds);
    }
}

namespace
{
/** A name whose last character is beyond Unicode: JUCE reads it as a value above U+10FFFF. */
const std::string beyond = "Beyond\xF4\x90\x80\x80";

/** The one file of the folder whose name starts so, as JUCE lists it (what its browser shows). */
juce::File listedAs (const juce::File& folder, const juce::String& start)
{
    const auto found = folder.findChildFiles (juce::File::findFiles, false, start + "*");
    return found.size() == 1 ? found.getFirst() : juce::File();
}
} // namespace

// A preset under a name that is not UTF-8 is loaded by its path (as a dialog hands it over); the
// walk of the library passes over such names, so the index does not hold it. It is still the
// current preset, under the name JUCE reads: recorded, kept through a rescan that drops another
// preset, taken again by an instance that restores the state, and a step goes on from its
// category, as from any preset that the index does not hold.
TEST (ForeignFileNames, APresetLoadedByAPathThatIsNotUtf8KeepsItsName)
{
    const auto folder = freshPresetFolder();
    writePreset (folder, "Factory Presets/F.zubo", 0.1f);
    writePreset (folder, "User/A.zubo", 0.25f);
    writePreset (folder, "User/C.zubo", 0.75f);
    writeRawNamed (folder.getChildFile ("User"), beyond + ".zubo", makeBlob (0.9f));

    const auto file = listedAs (folder.getChildFile ("User"), "Beyond");
    ASSERT_NE (file, juce::File());
    const auto expected = "User/" + file.getFileNameWithoutExtension();
    ASSERT_EQ (expected, "User/Beyond" + juce::String::charToString ((juce::juce_wchar) 0x110000));

    Rig rig (folder);
    auto& manager = *rig.manager;
    RecordingListener listener;
    manager.addListener (&listener);
    ASSERT_TRUE (manager.getPresetsInCategory ("User").size() == 2);

    const auto loadIt = [&]
    {
        ASSERT_TRUE (manager.loadPreset (PresetManager::Preset (file, manager.getCatFromLocation (file))).wasOk());
        ASSERT_FLOAT_EQ (rig.processor.value ("gain"), 0.9f);
    };

    // The current preset, its file and the file that the state records.
    const auto current = [] (const Rig& r)
    {
        const auto preset = r.manager->getCurrentPreset();
        return describe (preset) + " at " + preset.file.getFullPathName() + ", recorded "
               + r.currentPresetRecord()[PresetManager::CurrPresetFileId].toString();
    };

    const auto loaded = expected + " at " + file.getFullPathName() + ", recorded " + file.getFullPathName();

    loadIt();
    EXPECT_EQ (current (rig), loaded);
    EXPECT_EQ (describe (listener.changes.back()), expected);

    // Another preset goes: the index is matched again, and the loaded one stays current.
    ASSERT_TRUE (folder.getChildFile ("User/C.zubo").deleteFile());
    manager.rescanAndUpdate();
    TestSupport::pumpMessages (50);
    EXPECT_EQ (current (rig), loaded);

    // The state a host keeps, restored in a new instance.
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);

    {
        Rig restored (folder);
        restored.processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_FLOAT_EQ (restored.processor.value ("gain"), 0.9f);
        EXPECT_EQ (current (restored), loaded);
    }

    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? "next" : "previous");
        loadIt();
        manager.incrementPreset (next);
        EXPECT_EQ (describe (manager.getCurrentPreset()), "User/A");
        EXPECT_FLOAT_EQ (rig.processor.value ("gain"), 0.25f);
    }

    manager.removeListener (&listener);
}

namespace
{
/** The save and load dialogs over a preset folder whose "User" category holds names that are not
    UTF-8, with the manager and a processor behind them. */
class DialogsOverForeignNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = RealWindow::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        // Before anything in this process connects to the display.
        ASSERT_TRUE (RealWindow::prepareDisplay());

        folder = freshPresetFolder();
        writePreset (folder, "User/Plain.zubo", 0.25f);
        rig = std::make_unique<Rig> (folder);

        // The names arrive once the manager runs, as a pack unzipped into the library would.
        addForeignNames (folder);

        rig->manager->onDialogSaveFinished = [this] (const juce::File& file, const juce::Result& result)
        {
            saveReports.add (file.getFullPathName() + (result.wasOk() ? ": saved" : ": " + result.getErrorMessage()));
        };

        rig->manager->onLoadFailed = [this] (const juce::File& file, const juce::Result& result)
        {
            loadReports.add (file.getFullPathName() + ": " + result.getErrorMessage());
        };
    }

    void TearDown() override
    {
        real.reset();

        if (rig != nullptr)
        {
            rig->manager->onDialogSaveFinished = nullptr;
            rig->manager->onLoadFailed = nullptr;
        }

        rig.reset();
    }

    juce::File folder;
    std::unique_ptr<Rig> rig;
    std::unique_ptr<RealWindow> real;
    juce::StringArray saveReports, loadReports;
};

/** JUCE's own file browser, which the dialogs use where no desktop file dialog is installed. */
class BrowserDialogs : public DialogsOverForeignNames
{
protected:
    void SetUp() override
    {
        DialogsOverForeignNames::SetUp();

        // None of the desktop dialogs that may be installed.
        DesktopFileDialog::setProgramFolders (juce::StringArray());
    }

    /** Waits for the dialog box that the manager opened and takes hold of it. */
    void waitForDialog()
    {
        ASSERT_TRUE (TestSupport::pumpUntil ([this] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr
                                                                 && dialog->isShowing(); }, 20000));
        real = std::make_unique<RealWindow> (*dialog);
        ASSERT_TRUE (real->waitUntilShown());
        browser = findInside<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        list = dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent());
        ASSERT_NE (list, nullptr);
    }

    /** Waits until the browser has listed the folder, and returns the row showing the file. */
    juce::Component* rowOf (const juce::File& file)
    {
        auto& contents = list->directoryContentsList;
        int index = -1;

        const auto listed = real->waitFor ([&]
        {
            if (contents.isStillLoading() || contents.getDirectory() != file.getParentDirectory())
                return false;

            for (int i = 0; i < contents.getNumFiles(); ++i)
                if (contents.getFile (i) == file)
                    index = i;

            return index >= 0;
        });

        if (! listed)
            return nullptr;

        list->scrollToEnsureRowIsOnscreen (index);
        return list->getComponentForRowNumber (index);
    }

    /** Opens the load dialog, opens "User" in it as a person does, and gives the row of the file
        there (none when a step failed). */
    juce::Component* rowInLoadDialog (const juce::File& file)
    {
        rig->manager->loadPreset (PresetManager::Preset (folder.getChildFile ("User/Missing.zubo"), "User"));
        waitForDialog();
        auto* userRow = HasFatalFailure() ? nullptr : rowOf (folder.getChildFile ("User"));
        EXPECT_NE (userRow, nullptr);

        if (userRow == nullptr)
            return nullptr;

        clickOn (*userRow, true);
        return HasFatalFailure() ? nullptr : rowOf (file);
    }

    /** Moves the pointer to the middle of the component and clicks once, or twice. */
    void clickOn (juce::Component& target, bool twice = false)
    {
        ASSERT_TRUE (real->moveTo (RealWindow::centreOf (target))) << "moving to " << target.getName();
        ASSERT_TRUE (twice ? real->doubleClick() : real->click()) << "clicking " << target.getName();
    }

    void clickButton (const juce::String& text)
    {
        auto* button = findButton (*dialog, text);
        ASSERT_NE (button, nullptr) << text;
        clickOn (*button);
    }

    /** For a person to look at: the screen as the X server shows it. */
    void keepScreenshot (const juce::String& name) const
    {
        if (const auto keep = juce::SystemStats::getEnvironmentVariable ("QUMA_CAPTURE_DIR", {}); keep.isNotEmpty())
        {
            TestSupport::pumpMessages (300);
            RealWindow::run ("import -window root " + juce::File (keep).getChildFile (name + ".png").getFullPathName());
        }
    }

    juce::FileChooserDialogBox* dialog = nullptr;
    juce::FileBrowserComponent* browser = nullptr;
    juce::FileListComponent* list = nullptr;
};
} // namespace

// The load dialog opens on the preset folder; a person opens "User", which holds the foreign
// names, and opens a preset there with a double click.
TEST_F (BrowserDialogs, LoadsAPresetFromAFolderHoldingForeignNames)
{
    auto& manager = *rig->manager;
    auto* presetRow = rowInLoadDialog (folder.getChildFile ("User/Plain.zubo"));
    ASSERT_NE (presetRow, nullptr);
    keepScreenshot ("LoadDialogOverForeignNames");
    clickOn (*presetRow, true);
    ASSERT_TRUE (real->waitFor ([&] { return describe (manager.getCurrentPreset()) == "User/Plain"; }));
    EXPECT_FLOAT_EQ (rig->processor.value ("gain"), 0.25f);
    EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
}

// A person picks a preset whose name is not UTF-8 in the load dialog (the library's index does not
// hold it): it is loaded, and the preset strip names it as JUCE reads its name.
TEST_F (BrowserDialogs, APresetPickedUnderANameThatIsNotUtf8IsNamedInTheStrip)
{
    auto& manager = *rig->manager;
    writeRawNamed (folder.getChildFile ("User"), beyond + ".zubo", makeBlob (0.625f));
    const auto file = listedAs (folder.getChildFile ("User"), "Beyond");
    ASSERT_NE (file, juce::File());

    // The strip on a window of its own, beside the dialog.
    juce::Component browserStandIn;
    PresetCombo strip (manager, browserStandIn);
    strip.setSize (310, 17);
    juce::Component stripWindow;
    stripWindow.addAndMakeVisible (strip);
    stripWindow.setOpaque (true);
    stripWindow.setBounds (20, 20, 310, 17);
    stripWindow.addToDesktop (0);
    stripWindow.setVisible (true);
    ASSERT_EQ (strip.currentPreset.name, PresetManager::Invalid);

    auto* presetRow = rowInLoadDialog (file);
    ASSERT_NE (presetRow, nullptr);
    clickOn (*presetRow, true);
    ASSERT_TRUE (real->waitFor ([&] { return rig->processor.stateRestores > 0; }));
    EXPECT_FLOAT_EQ (rig->processor.value ("gain"), 0.625f);

    EXPECT_TRUE (real->waitFor ([&] { return strip.currentPreset.name.toString() == file.getFileNameWithoutExtension(); }))
        << strip.currentPreset.name.toString();
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/" + file.getFileNameWithoutExtension());
    keepScreenshot ("StripAfterLoadingANameThatIsNotUtf8");
}

// The save dialog opens in "User" beside the foreign names; a person goes up to the preset folder
// and back, types a name and saves.
TEST_F (BrowserDialogs, SavesIntoAFolderHoldingForeignNames)
{
    auto& manager = *rig->manager;
    rig->processor.setValue ("gain", 0.625f);
    ASSERT_TRUE (manager.savePreset (juce::File()).wasOk());
    waitForDialog();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_NE (rowOf (folder.getChildFile ("User/Plain.zubo")), nullptr);

    auto* upButton = findInside<juce::DrawableButton> (*browser);
    ASSERT_NE (upButton, nullptr);
    clickOn (*upButton);
    auto* userRow = rowOf (folder.getChildFile ("User"));
    ASSERT_NE (userRow, nullptr);
    clickOn (*userRow, true);
    ASSERT_NE (rowOf (folder.getChildFile ("User/Plain.zubo")), nullptr);
    keepScreenshot ("SaveDialogOverForeignNames");

    auto* nameBox = findInside<juce::TextEditor> (*dialog);
    ASSERT_NE (nameBox, nullptr);
    clickOn (*nameBox);
    ASSERT_TRUE (real->xdotool ("key --clearmodifiers ctrl+a") && real->xdotool ("type --delay 20 Kept"));
    ASSERT_TRUE (real->waitFor ([&] { return nameBox->getText() == "Kept"; }));

    clickButton ("Save");
    const auto saved = folder.getChildFile ("User/Kept.zubo");
    ASSERT_TRUE (real->waitFor ([&] { return saveReports.size() > 0; }));
    EXPECT_EQ (saveReports, juce::StringArray { saved.getFullPathName() + ": saved" });
    EXPECT_EQ (describe (manager.getCurrentPreset()), "User/Kept");

    rig->processor.setValue ("gain", 0.0f);
    manager.loadPreset (PresetManager::Preset (saved, "User"));
    EXPECT_FLOAT_EQ (rig->processor.value ("gain"), 0.625f);
}

namespace
{
/** The letter of a process's state in /proc ('R', 'S', 'Z', ...), or 0 where there is none. */
juce::juce_wchar stateOf (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trimStart()[0];
}

/** A desktop file dialog: a `zenity` of its own first on PATH, which records how it was run and
    answers with the bytes the test gives it, as a person's choice. The PATH stays so for the rest
    of the process, so these tests run in a process of their own. */
class DesktopDialogs : public DialogsOverForeignNames
{
protected:
    void SetUp() override
    {
        tools = juce::File::createTempFile ("fake-dialog");
        ASSERT_TRUE (tools.createDirectory());
        answer = tools.getChildFile ("answer");
        runs = tools.getChildFile ("runs");
        sleeper = tools.getChildFile ("sleeper");
        leave = tools.getChildFile ("leave");
        leftover = tools.getChildFile ("leftover");

        // Without an answer to give, it stays open (in a process it started, as a dialog may).
        // Asked to, it first leaves a process behind in a session of its own, which goes on
        // holding its output.
        const auto zenity = tools.getChildFile ("zenity");
        ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\n"
                                             "echo \"$*\" >> \"" + runs.getFullPathName() + "\"\n"
                                             "if [ -e \"" + leave.getFullPathName() + "\" ]; then\n"
                                             "  setsid sleep 120 & echo $! > \"" + leftover.getFullPathName() + "\"\n"
                                             "fi\n"
                                             "if [ ! -e \"" + answer.getFullPathName() + "\" ]; then\n"
                                             "  sleep 600 & echo $! > \"" + sleeper.getFullPathName() + "\"; wait\n"
                                             "fi\n"
                                             "cat \"" + answer.getFullPathName() + "\"\n",
                                             false, false, "\n"));
        ASSERT_TRUE (zenity.setExecutePermission (true));

        // Looked for on the PATH, where this one comes first; no KDE session would prefer kdialog.
        ::setenv ("PATH", (tools.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toRawUTF8(), 1);
        ::unsetenv ("KDE_FULL_SESSION");
        DesktopFileDialog::setProgramFolders (std::nullopt);

        DialogsOverForeignNames::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        ASSERT_TRUE (DesktopFileDialog::isInstalled());
    }

    void TearDown() override
    {
        DialogsOverForeignNames::TearDown();
        DesktopFileDialog::setProgramFolders (juce::StringArray());

        // A process left behind sleeps on its own; it is ended here.
        if (const auto pid = pidIn (leftover); pid > 0 && isSleeping (pid))
            ::kill (pid, SIGKILL);

        tools.deleteRecursively();
    }

    /** The process number that the fake dialog wrote into the file, or 0. */
    static pid_t pidIn (const juce::File& file) { return (pid_t) file.loadFileAsString().trim().getIntValue(); }

    /** Whether that process runs `sleep`, as the ones the fake dialog starts do. */
    static bool isSleeping (pid_t pid)
    {
        return juce::File ("/proc/" + juce::String (pid) + "/cmdline").loadFileAsString().startsWith ("sleep");
    }

    /** Whether that process runs `sleep` and has reached its sleep: just after exec, the loader
        and the locale still hold files for a moment, and only the sleep itself waits in state S. */
    static bool isAsleep (pid_t pid) { return isSleeping (pid) && stateOf (pid) == 'S'; }

    /** What the fake dialog answers: the bytes of a path and a new line, as zenity prints it. */
    void answerWith (const std::string& path)
    {
        const auto line = path + "\n";
        ASSERT_TRUE (answer.replaceWithData (line.data(), line.size()));
    }

    /** Every path below the preset folder, as the bytes of its name. */
    std::vector<std::string> everythingInTheLibrary() const
    {
        std::vector<std::string> paths;

        for (const auto& entry : std::filesystem::recursive_directory_iterator (folder.getFullPathName().toStdString()))
            paths.push_back (entry.path().string());

        std::sort (paths.begin(), paths.end());
        return paths;
    }

    /** The command lines the fake dialog was run with. */
    juce::StringArray dialogRuns() const
    {
        juce::StringArray lines;
        lines.addLines (runs.loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::File tools, answer, runs, sleeper, leave, leftover;
};
} // namespace

// The path that a desktop dialog prints is read as Windows-1252 when it is not UTF-8, so it names
// another file than the one chosen: that file does not exist and nothing is loaded, and the
// dialog is not opened again and again.
TEST_F (DesktopDialogs, ALoadOfAPathThatIsNotUtf8LoadsNothing)
{
    auto& manager = *rig->manager;
    const auto before = describe (manager.getCurrentPreset());
    answerWith (folder.getChildFile ("User").getFullPathName().toStdString() + "/" + deja + ".zubo");

    manager.loadPreset (PresetManager::Preset (folder.getChildFile ("User/Missing.zubo"), "User"));
    ASSERT_TRUE (TestSupport::pumpUntil ([this] { return dialogRuns().size() > 0; }, 20000));
    TestSupport::pumpMessages (1500); // a dialog opened again would have run by now

    EXPECT_EQ (dialogRuns().size(), 1) << dialogRuns().joinIntoString ("\n");
    EXPECT_EQ (rig->processor.stateRestores, 0);
    EXPECT_EQ (describe (manager.getCurrentPreset()), before);
}

// Saves chosen in a desktop dialog: into the folder that holds the foreign names (saved), and
// under names that show nothing, white space or a zero-width space (refused, with the reason).
// The dialog runs in its start folder; the process's working folder stays as it was.
TEST_F (DesktopDialogs, SavesWhereTheDialogSays)
{
    struct Case
    {
        std::string chosen;
        juce::String reported;
    };

    const auto user = folder.getChildFile ("User");
    const auto userPath = user.getFullPathName().toStdString();
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    const Case cases[] {
        { userPath + "/Lead", user.getChildFile ("Lead.zubo").getFullPathName() + ": saved" },
        { userPath + "/ ", user.getChildFile (" .zubo").getFullPathName() + ": its name shows nothing" },
        { userPath + "/\xE2\x80\x8B",
          user.getChildFile (juce::CharPointer_UTF8 ("\xE2\x80\x8B.zubo")).getFullPathName() + ": its name shows nothing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported);
        saveReports.clear();
        runs.deleteFile();
        answerWith (c.chosen);

        ASSERT_TRUE (rig->manager->savePreset (juce::File()).wasOk());
        ASSERT_TRUE (TestSupport::pumpUntil ([this] { return saveReports.size() > 0; }, 20000));
        EXPECT_EQ (saveReports, juce::StringArray { c.reported });

        ASSERT_EQ (dialogRuns().size(), 1);
        EXPECT_TRUE (dialogRuns()[0].contains ("--file-selection") && dialogRuns()[0].contains ("--save")) << dialogRuns()[0];
    }

    EXPECT_EQ (rig->processor.stateRestores, 0);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getFullPathName(), workingFolder.getFullPathName());
}

// Answers that name no file the user chose: zenity's "(null)" for a path it cannot show, other
// relative paths, a path that is not UTF-8 (to a preset that is really there), one cut short by a
// zero byte, an empty answer and one longer than any path. Neither dialog saves or loads anything
// from them; both say why.
TEST_F (DesktopDialogs, AnswersThatNameNoChosenFileAreRefusedWithTheReason)
{
    struct Case
    {
        std::string answer;
        juce::String reported;
    };

    const auto userPath = folder.getChildFile ("User").getFullPathName().toStdString();
    ASSERT_EQ (::mkdir ((userPath + "/Caf\xE9").c_str(), 0755), 0);
    writeRawNamed (folder.getChildFile ("User"), "Caf\xE9/Lead.zubo", makeBlob (0.75f));

    const Case cases[] {
        { "(null)", ": the file dialog answered \"(null)\" instead of the full path of a file" },
        { "Lead.zubo", ": the file dialog answered \"Lead.zubo\" instead of the full path of a file" },
        { "../Lead", ": the file dialog answered \"../Lead\" instead of the full path of a file" },
        { userPath + "/Caf\xE9/Lead.zubo", ": the path that the file dialog gave is not UTF-8 text" },
        { userPath + std::string ("/Lead\0.zubo", 11), ": the file dialog's answer is no path" },
        { "", ": the file dialog gave no file" },
        { std::string (1 << 20, 'x'), ": the file dialog's answer is too long for a path" },
    };

    auto& manager = *rig->manager;
    const auto before = describe (manager.getCurrentPreset());
    const auto library = everythingInTheLibrary();

    for (const auto& c : cases)
    {
        for (const bool save : { true, false })
        {
            SCOPED_TRACE ((save ? "save: " : "load: ") + c.reported);
            saveReports.clear();
            loadReports.clear();
            answerWith (c.answer);

            if (save)
                ASSERT_TRUE (manager.savePreset (juce::File()).wasOk());
            else
                manager.loadPreset (PresetManager::Preset (juce::File(), juce::Identifier()));

            const auto& reports = save ? saveReports : loadReports;
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return reports.size() > 0; }, 20000));
            EXPECT_EQ (reports.joinIntoString ("\n"), c.reported);
        }
    }

    EXPECT_EQ (describe (manager.getCurrentPreset()), before);
    EXPECT_EQ (everythingInTheLibrary(), library);
}

namespace
{
/** Whether a process of that number is running (a zombie, waiting for its parent, is not). */
bool isRunning (pid_t pid)
{
    const auto state = stateOf (pid);
    return state != 0 && state != 'Z';
}
} // namespace

// A dialog still open when the plug-in goes is closed with it, together with what it started,
// without waiting for an answer.
TEST_F (DesktopDialogs, ADialogStillOpenGoesWithTheManager)
{
    ASSERT_TRUE (rig->manager->savePreset (juce::File()).wasOk());
    ASSERT_TRUE (TestSupport::pumpUntil ([this] { return sleeper.loadFileAsString().trim().getIntValue() > 0; }, 20000));
    const auto started = (pid_t) sleeper.loadFileAsString().trim().getIntValue();
    ASSERT_TRUE (isRunning (started));

    {
        const TestSupport::DeadlockWatchdog watchdog (std::chrono::seconds (120), "The manager waited for an open dialog");
        rig->manager->onDialogSaveFinished = nullptr;
        rig.reset();
    }

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! isRunning (started); }, 20000));
}

namespace
{
/** The descriptors that a process ("self", or its number) holds, each with what it leads to: a
    path, or the kind and number of a pipe or socket, such as "pipe:[1234]". */
std::map<int, std::string> descriptorsOf (const juce::String& process)
{
    std::map<int, std::string> held;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + process.toStdString() + "/fd", error))
    {
        const auto target = std::filesystem::read_symlink (entry.path(), error);

        if (! error)
            held[std::stoi (entry.path().filename().string())] = target.string();
    }

    return held;
}

/** What this process holds of the given kind ("pipe:", "socket:", "anon_inode:"). */
std::multiset<std::string> ownDescriptorsOfKind (std::initializer_list<const char*> kinds)
{
    std::multiset<std::string> found;

    for (const auto& [fd, target] : descriptorsOf ("self"))
        for (const auto* kind : kinds)
            if (target.rfind (kind, 0) == 0)
                found.insert (target);

    return found;
}

/** The processes whose parent is this one, running or waiting to be reaped. */
std::set<pid_t> childrenOfThisProcess()
{
    std::set<pid_t> children;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        const auto name = entry.path().filename().string();

        if (name.find_first_not_of ("0123456789") != std::string::npos)
            continue;

        // The fields after the name in parentheses: state, then the parent's number.
        const auto stat = juce::File ("/proc/" + name + "/stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", {});

        if (fields.size() > 1 && fields[1].getIntValue() == (int) ::getpid())
            children.insert ((pid_t) std::stoi (name));
    }

    return children;
}
} // namespace

// The dialog gets input from nothing, its output into the pipe that this process reads, messages
// to nothing, and none of the descriptors that this process leaves open across exec (JUCE's
// message queue is one; a host may hold more), which it and what it starts would keep open.
TEST_F (DesktopDialogs, TheDialogHoldsOnlyItsStandardStreams)
{
    int leftOpen[2];
    ASSERT_EQ (::pipe (leftOpen), 0);

    // Once the process that the dialog started sleeps, it holds what it got from the dialog and
    // nothing else (before, it may still be the shell that started it, with the shell's own
    // descriptors, or the loader with the libraries it maps).
    ASSERT_TRUE (rig->manager->savePreset (juce::File()).wasOk());
    ASSERT_TRUE (TestSupport::pumpUntil ([this] { return pidIn (sleeper) > 0 && isAsleep (pidIn (sleeper)); }, 20000));

    const auto held = descriptorsOf (juce::String (pidIn (sleeper)));
    const auto ownPipes = ownDescriptorsOfKind ({ "pipe:" });
    const auto output = held.count (1) != 0 && ownPipes.count (held.at (1)) != 0 ? held.at (1) : "a pipe that this process reads";
    const std::map<int, std::string> expected { { 0, "/dev/null" }, { 1, output }, { 2, "/dev/null" } };
    EXPECT_EQ (held, expected);

    ::close (leftOpen[0]);
    ::close (leftOpen[1]);
}

// A dialog that leaves a process behind, in a session of its own, that holds its output: its
// answer counts once it exits, and nothing here goes on reading what that process holds.
TEST_F (DesktopDialogs, ADialogThatLeavesAProcessBehindAnswersWhenItExits)
{
    const auto kept = folder.getChildFile ("User/Kept.zubo");
    ASSERT_TRUE (leave.create());
    answerWith (folder.getChildFile ("User/Kept").getFullPathName().toStdString());

    ASSERT_TRUE (rig->manager->savePreset (juce::File()).wasOk());
    EXPECT_TRUE (TestSupport::pumpUntil ([this] { return saveReports.size() > 0; }, 20000));
    EXPECT_EQ (saveReports.joinIntoString ("\n"), kept.getFullPathName() + ": saved");

    const auto left = pidIn (leftover);
    ASSERT_GT (left, 0);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return isSleeping (left); }, 20000));
    const auto itsOutput = descriptorsOf (juce::String (left))[1];
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ownDescriptorsOfKind ({ "pipe:" }).count (itsOutput) == 0; }, 20000))
        << itsOutput << " is still read here";
}

// Where no thread can be started to wait for the dialog (a process at its limit), the save and
// the load say why, as for an answer that names no file; the dialog is ended and reaped, and
// nothing of it stays open here.
TEST_F (DesktopDialogs, NoThreadForTheDialogEndsItAndSaysWhy)
{
    auto& manager = *rig->manager;
    const auto library = everythingInTheLibrary();
    answerWith (folder.getChildFile ("User/Lead").getFullPathName().toStdString());
    const auto children = childrenOfThisProcess();
    const auto descriptors = ownDescriptorsOfKind ({ "pipe:", "anon_inode:" });

    for (const bool save : { true, false })
    {
        SCOPED_TRACE (save ? "save" : "load");
        saveReports.clear();
        loadReports.clear();

        {
            const TestSupport::ThreadsRefused noThreads;

            if (save)
                EXPECT_TRUE (manager.savePreset (juce::File()).wasOk());
            else
                manager.loadPreset (PresetManager::Preset (juce::File(), juce::Identifier()));

            EXPECT_EQ (noThreads.refusals(), 1);
        }

        const auto& reports = save ? saveReports : loadReports;
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return reports.size() > 0; }, 20000));
        EXPECT_EQ (reports.joinIntoString ("\n"), ": no thread could be started to wait for the file dialog (Resource temporarily unavailable)");
        EXPECT_EQ (childrenOfThisProcess(), children);
        EXPECT_EQ (ownDescriptorsOfKind ({ "pipe:", "anon_inode:" }), descriptors);
    }

    EXPECT_EQ (rig->processor.stateRestores, 0);
    EXPECT_EQ (everythingInTheLibrary(), library);
}
