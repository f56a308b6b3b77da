#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "DesktopFileDialog.h"
#include "StateLock.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class PresetLibraryScan;

/**
    The preset library and the preset operations of one plug-in instance.

    Library: an in-memory index of the preset files below the preset folder, grouped into
    categories by the top folder they lie in (see PresetLibraryScan for what the walk lists and
    what it passes over). It is built when the manager is created and kept current by a rescan
    about once a second on the processor's scanner thread (and by a rescan whenever the current
    preset is recorded). A rescan looks again only into folders whose listing changed, and
    updates the index only when the walk found something new. Listeners hear about list changes
    on the message thread.

    Operations: the current preset is recorded as a "Curr_Preset" child of the parameter state,
    so that it travels with host projects and preset files. Presets are saved from and loaded
    into the processor as its state blob, and stepped through in category and name order.

    Locking: `categoryLock` guards `categories`; others read the index through the queries
    (getCategoryNames(), getPresetsInCategory() and the like). Rescans are serialised, so a
    rescan on the scanner thread and one on another thread never wait on each other's locks.
    Callbacks posted to the message thread are dropped once the manager is gone.

    The manager reads and writes the parameter state under the processor's state lock (see
    StateLock). When the current preset changes inside that lock (a host restoring a project,
    a preset being recorded), it adopts the new preset at once, but rescans the folder and tells
    its listeners only once the lock is let go: on the message thread the rescan runs there and
    then; any other thread (a host restoring a project) leaves it to the scanner thread, so that
    a restore never walks the preset folder. The current preset and the two flags have a lock of
    their own; read the preset through getCurrentPreset(). Listener callbacks must not take the
    state lock.
*/
class PresetManager : public juce::ValueTree::Listener,
                      private juce::TimeSliceClient
{
public:
    //==============================================================================
    /** The category of files directly in the preset folder or in its "User" folder; always
        present in the index. */
    static inline const juce::Identifier UserCat { "User" };
    /** Pseudo-category meaning every preset. */
    static inline const juce::Identifier AllCat { "All" };
    static inline const juce::Identifier FacDefaults { "Factory Presets" };
    /** Name of every preset without a file, and name and category of "no preset". */
    static inline const juce::Identifier Invalid { "Default Preset" };
    /** The state child that records the current preset, and its two properties. */
    static inline const juce::Identifier CurrPresetTreeId { "Curr_Preset" };
    static inline const juce::Identifier CurrPresetFileId { "Curr_File" };
    static inline const juce::Identifier CurrPresetCatId { "Curr_Cat" };

    /** Whether a recorded path and category can be those of a preset that the plug-in recorded:
        the path no longer than one the system can open, the category no longer than a folder's
        name (StateLimits). A longer one counts as no record; it never becomes a juce::File,
        whose clean-up of a path takes time that grows with the square of its length. */
    static bool isPossibleRecord (const juce::String& file, const juce::String& category);

    //==============================================================================
    struct Preset
    {
        /** Named after the file (without extension); a preset without a file (empty path) is
            always named "Default Preset". */
        Preset (const juce::File& file, const juce::Identifier& category);

        /** "No preset": no file, named and filed as "Default Preset" (what juce::Array hands
            out for an index out of range). */
        Preset() : Preset (juce::File(), Invalid) {}

        juce::File file;
        juce::Identifier name;
        juce::Identifier category;
    };

    struct Category
    {
        juce::Identifier name;
        std::map<juce::Identifier, Preset> presets; // keyed by name, case-sensitive order
    };

    /** Category order: "All", "Factory Presets", "User", then every other name in
        case-sensitive string order. */
    struct CustomComparator
    {
        bool operator() (const juce::Identifier& a, const juce::Identifier& b) const;

        /** For juce::SortFunctionConverter: negative, zero or positive. */
        int compareElements (const juce::Identifier& a, const juce::Identifier& b) const;
    };

    class PresetManagerListener
    {
    public:
        /** The current preset changed; called on the thread that changed it. */
        virtual void presetChanged (const Preset& preset) = 0;
        /** The set of indexed presets changed; called on the message thread. */
        virtual void presetListChanged() = 0;

    protected:
        ~PresetManagerListener() = default;
    };

    //==============================================================================
    /** Listens to the parameter state's tree, creates the "User" folder, scans the folder and
        registers for periodic rescans on the scanner thread (when one is given; the caller
        starts it). Given no folder (juce::File()), there is no library: nothing is created or
        walked. */
    PresetManager (juce::TimeSliceThread* scannerThread,
                   juce::AudioProcessor* processor,
                   juce::AudioProcessorValueTreeState* valueTreeState,
                   const juce::File& presetFolder,
                   const juce::String& fileExtension,
                   const StateLock* stateLock = nullptr);

    ~PresetManager() override;

    //==============================================================================
    /** Walks the preset folder (listing again only the folders that changed) and adds every
        preset file found to the index; true when a category or a preset was added. */
    bool search();

    /** search(), then drops presets that the walk no longer finds and categories left empty,
        then posts the notifications to the message thread. */
    void rescanAndUpdate();

    /** Whether the last walk of the folder stopped at its bounds (see PresetLibraryScan): the
        presets beyond them are not in the index. */
    bool isLibraryCutShort() const noexcept { return libraryCutShort; }

    /** The category of a file from its place below the preset folder. */
    juce::Identifier getCatFromLocation (const juce::File& file) const;

    /** The indexed preset of the same category and name, else the first of the same name in
        category order, else the "Default Preset" value. */
    Preset findMatchingPreset (const Preset& preset) const;

    /** Copies of a category's presets in name order; "All" gives every preset sorted by name;
        an unknown category gives an empty array. */
    juce::Array<Preset> getPresetsInCategory (juce::Identifier category) const;

    /** The names of the indexed categories, in category order, and how many there are. */
    juce::StringArray getCategoryNames() const;
    int getNumCategories() const;

    /** A copy of the current preset, taken under the lock that its writers hold. */
    Preset getCurrentPreset() const;

    /** Whether loadPreset() is handing file bytes to the processor right now. */
    bool isLoadingPreset() const;

    /** Registers a listener (once) and calls its presetChanged() with the current preset. */
    void addListener (PresetManagerListener* listener);
    void removeListener (PresetManagerListener* listener);

    //==============================================================================
    /** Records a preset as current in the parameter state's "Curr_Preset" child, under the
        state lock. */
    void setCurrentPreset (const juce::File& file, const juce::String& category);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    /** Saves the processor's state into the file, replacing what it held in one step: when the
        save fails, the file keeps its old content, the current preset stays what it was and
        the result says why. A file whose name shows nothing (see fileNameShowsNothing()) is
        refused, so is a state larger than a preset file may be (it would not load again), and
        a file that is a symbolic link is saved through only to a file inside the
        preset folder or to a preset (see AtomicFileWriter). An empty juce::File() opens the save
        dialog instead (and gives ok); that save happens later and its result goes to
        onDialogSaveFinished. */
    juce::Result savePreset (const juce::File& file);

    /** Whether a preset file of this name would have a name that shows nothing: without the
        extension it is "." or "..", or it has no visible character (it is empty, or holds only
        white space of any kind, control or format characters, combining marks without a
        character to sit on, or characters drawn blank, such as the Hangul fillers). */
    bool fileNameShowsNothing (const juce::String& fileName) const;

    /** The preset file for a name the user gave: the extension is added when the name does
        not end with it ("Vocals v1.2" gives "Vocals v1.2.zubo"). */
    juce::File presetFileFor (const juce::File& file) const;

    /** Loads a preset file into the processor, as loadFromFile() does; a load that fails is also
        reported to onLoadFailed. A preset whose file is empty or missing opens the open dialog
        instead (and gives ok); a file chosen there is loaded, or its failure reported, later. */
    juce::Result loadPreset (const Preset& preset);

    /** Loads a preset's file and records it as the current preset; never opens a dialog. When
        the file cannot be read (see readPresetFile()) or its bytes are no state of this plug-in,
        nothing changes and the result says why. */
    juce::Result loadFromFile (const Preset& preset);

    /** Loads the next (true) or previous (false) preset, across categories, wrapping around.
        Presets that cannot be read are passed over. */
    void incrementPreset (bool next);

    /** What the save dialog does with the file chosen in it: saves it with the extension added,
        asking first when that makes it another file that exists already. */
    void saveChosenFile (const juce::File& chosen);

    /** No real preset comes near this size (one is about a kilobyte). */
    static constexpr juce::int64 maxPresetFileSize = 1024 * 1024;

    /** Reads a preset file into the block: a regular file (or a link to one) that is neither
        empty nor larger than maxPresetFileSize. It never waits: a FIFO or a device named like a
        preset is refused, as is a file that is too large, without reading it. */
    static juce::Result readPresetFile (const juce::File& file, juce::MemoryBlock& bytes);

    //==============================================================================
    /** Turns the bytes of a preset file into a state and gives back the step that puts that
        state in place, or an empty function for bytes that are no state of this plug-in (the
        load then fails). The manager calls it before it takes the state lock, and runs the step
        inside the lock, together with the record of the loaded preset. When not set, the
        processor's setStateInformation() takes the bytes, inside the lock. */
    std::function<std::function<void()> (const void* data, int size)> loadStateCallback;

    /** Told the file and the result of every save chosen in the save dialog (message thread).
        An answer of the dialog that names no chosen file comes with an empty file. */
    std::function<void (const juce::File& file, const juce::Result& result)> onDialogSaveFinished;

    /** Told the file and the reason of every loadPreset() that failed, and of every file chosen
        in the open dialog that could not be loaded (an empty file where the dialog's answer
        named none); on the message thread. Stepping through the presets reports nothing. */
    std::function<void (const juce::File& file, const juce::Result& result)> onLoadFailed;

    /** Asks the user whether to replace an existing file and hands the answer on; an
        asynchronous message box. */
    std::function<void (const juce::MessageBoxOptions& question, std::function<void (bool replace)> answer)> confirmReplace;

    juce::TimeSliceThread* const scannerThread;
    juce::AudioProcessor* const processor;
    juce::AudioProcessorValueTreeState* const valueTreeState;

    // Locked: a host thread that restores a project notifies while the message thread may be
    // adding or removing a listener (an editor opening or closing).
    juce::ListenerList<PresetManagerListener, juce::Array<PresetManagerListener*, juce::CriticalSection>> listeners;

    /** JUCE's own file browser, for where no desktop file dialog is installed (and the
        system's dialogs outside Linux). */
    std::unique_ptr<juce::FileChooser> saveChooser, loadChooser;

    /** Set while savePreset() asks the processor for its state (under the state lock). */
    std::atomic<bool> isSaving { false };

    const juce::File presetFolder;
    const juce::String fileExtension;

private:
    struct Lifetime;

    juce::ReadWriteLock categoryLock;
    std::map<juce::Identifier, Category, CustomComparator> categories;

    // Guards the three below; held only to read or write them.
    mutable std::mutex presetLock;
    Preset currentPreset { juce::File(), Invalid };
    /** Set while loadPreset() hands file bytes to the processor (under the state lock). */
    bool isLoading = false;
    /** Set while savePreset() records the file it writes, so it is taken as it is (under the
        state lock). */
    bool keepExactPreset = false;

    /** Sets one of the flags above for the lifetime of the scope, then puts it back. */
    class ScopedPresetFlag;

    /** A rescan soon, without walking the folder on this thread unless it is the message
        thread: other threads hand it to the scanner thread (or, without one, to the message
        thread). */
    void rescanSoon();
    std::atomic<bool> rescanAsked { false };

    int useTimeSlice() override;

    void notifyPresetListChanged();
    void rematchCurrentPreset();

    /** The preset that a record names: the indexed one that findMatchingPreset() gives, else
        the recorded preset itself when its file is there, else the "Default Preset" value. */
    Preset presetForRecord (const Preset& recorded) const;

    /** Runs the function on the message thread, unless this manager is gone by then. */
    void postToMessageThread (std::function<void (PresetManager&)> function) const;

    /** Whether a file dialog can be opened at all (false on a machine without a display). */
    static bool canShowFileDialogs();

    /** Adopts the preset that a "Curr_Preset" record names (see presetForRecord(), unless
        keepExactPreset is set), then rescans and tells the listeners once the state lock is let
        go. */
    void adoptRecordedPreset (const juce::ValueTree& record);
    void notifyPresetChanged();

    void saveAndReport (const juce::File& file);
    /** Puts back the current preset as it was before a save of the file that failed, unless the
        record names another file by now (a host restored a project meanwhile). */
    void restoreCurrentPreset (const juce::File& unsaved, const juce::ValueTree& record, const Preset& preset);

    /** The desktop file dialogs, used where one is installed (Linux), and how they open. */
    DesktopFileDialog saveDialog, loadDialog;
    static inline const juce::String saveDialogTitle { "Choose output file location..." };
    static inline const juce::String loadDialogTitle { "Choose preset..." };
    juce::File saveDialogStart;

    /** Opens the desktop dialog where one is installed, else JUCE's chooser; the answer goes to
        the member function on the message thread, unless this manager is gone by then. */
    void openDialog (DesktopFileDialog& dialog, juce::FileChooser& chooser, DesktopFileDialog::Kind kind,
                     const juce::String& title, const juce::File& start,
                     void (PresetManager::* answered) (const DesktopFileDialog::Answer&));
    void saveDialogAnswered (const DesktopFileDialog::Answer& answer);
    void loadDialogAnswered (const DesktopFileDialog::Answer& answer);
    /** Hands a failed load to onLoadFailed on the message thread. */
    void reportFailedLoad (const juce::File& file, const juce::Result& result);

    /** The preset after (or before) the given one in category and name order, wrapping around,
        and the number of indexed presets; no preset when the index holds none. */
    std::pair<std::optional<Preset>, size_t> stepFrom (const Preset& from, bool next) const;

    juce::CriticalSection scanLock;
    /** The walk of the folder, and whether the index has yet to drop what the walk no longer
        finds; both used under scanLock only. */
    std::unique_ptr<PresetLibraryScan> libraryScan;
    bool indexBehindScan = false;
    std::atomic<bool> libraryCutShort { false }; // set under scanLock, read anywhere

    /** Adds what the last walk found and the index lacks; true when a category or a preset was
        added (under scanLock). */
    bool addScannedPresets();
    std::shared_ptr<Lifetime> lifetime;
    StateLock ownStateLock; // used when the owner gives none
    const StateLock& stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
