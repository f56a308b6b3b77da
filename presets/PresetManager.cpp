// GCC 12 misreads juce::ListenerList's iterator, which links itself into the list while a call
// runs and unlinks itself afterwards, as a dangling pointer.
#if defined (__GNUC__) && ! defined (__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
 #include "PresetManager.h"
 #pragma GCC diagnostic pop
#else
 #include "PresetManager.h"
#endif

#include "AtomicFileWriter.h"
#include "FileDescriptor.h"
#include "PresetLibraryScan.h"
#include "StateLimits.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
/** An identifier for a file or folder name; the file-system root has no name, which gives the
    null identifier (juce::Identifier refuses to be built from an empty text). */
juce::Identifier identifierFor (const juce::String& text)
{
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

/** A file from a recorded path (one that PresetManager::isPossibleRecord lets through). Paths in
    the state are absolute when we write them; one from another machine may not be, and is then
    taken relative to the working folder, as juce::File would do (without its debug assertion). */
juce::File fileFromRecordedPath (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int categoryGroup (const juce::Identifier& name)
{
    if (name == PresetManager::AllCat)      return 0;
    if (name == PresetManager::FacDefaults) return 1;
    if (name == PresetManager::UserCat)     return 2;
    return 3;
}

struct NameComparator
{
    static int compareElements (const PresetManager::Preset& a, const PresetManager::Preset& b)
    {
        const auto order = a.name.toString().compare (b.name.toString());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
};

/** The name of the outer element of a state in JUCE's binary XML form (what
    juce::AudioProcessor::copyXmlToBinary writes: a magic number, the text's length, an XML
    declaration and the element), in lower case as states are matched regardless of case, or
    nothing for any other bytes. Reads no further than the name, so any bytes cost time in
    proportion to their size at most. */
std::string outerElementOf (const void* data, size_t size)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (data == nullptr || size < 9 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    // JUCE takes the length as a signed number and reads no text unless it is positive.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto* const end = text + juce::jmin ((size_t) length, size - 8);
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto skipSpace = [&] { text = std::find_if_not (text, end, isSpace); };

    skipSpace();

    if (end - text >= 2 && text[0] == '<' && text[1] == '?')
    {
        const char declarationEnd[] = "?>";
        text = std::search (text + 2, end, declarationEnd, declarationEnd + 2);

        if (text == end)
            return {};

        text += 2;
        skipSpace();
    }

    if (text == end || *text != '<')
        return {};

    const auto* const name = ++text;
    text = std::find_if (text, end, [&] (char c) { return isSpace (c) || c == '>' || c == '/' || c == 0; });

    if (text == end)
        return {};

    std::string lowerCase (name, text);
    std::transform (lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
                    [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; });
    return lowerCase;
}

/** Whether a character shows something on its own, as Unicode's character database (through
    ICU) tells: not a control or format character, white space of any kind, a combining mark
    (drawn only on the character before it), nor a character that fonts may leave out (the
    Hangul fillers among them), nor one of the few graphic characters whose glyph is blank.
    Characters that the database does not know count as shown: a newer font may draw them. */
bool showsSomething (juce::juce_wchar c)
{
    if (c == 0x2800 /* braille pattern blank */ || c == 0x1d159 /* musical symbol null notehead */)
        return false;

    const auto code = (UChar32) c;

    if (u_hasBinaryProperty (code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return false;

    switch (u_charType (code))
    {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return false;

        default:
            return true;
    }
}

/** Sets a flag for the lifetime of the scope and puts the previous value back afterwards. */
template <typename Flag>
class ScopedFlag
{
public:
    explicit ScopedFlag (Flag& f) : flag (f), previous (f) { flag = true; }
    ~ScopedFlag() { flag = previous; }

private:
    Flag& flag;
    const bool previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedFlag)
};
} // namespace

//==============================================================================
/** Shared between the manager and the callbacks it posts: tells them whether the manager is
    still there, and keeps it there while one of them runs. */
struct PresetManager::Lifetime
{
    juce::CriticalSection lock;
    PresetManager* owner = nullptr;
};

class PresetManager::ScopedPresetFlag
{
public:
    ScopedPresetFlag (PresetManager& m, bool PresetManager::* f) : manager (m), flag (f)
    {
        const std::lock_guard<std::mutex> sl (manager.presetLock);
        previous = manager.*flag;
        manager.*flag = true;
    }

    ~ScopedPresetFlag()
    {
        const std::lock_guard<std::mutex> sl (manager.presetLock);
        manager.*flag = previous;
    }

private:
    PresetManager& manager;
    bool PresetManager::* const flag;
    bool previous = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedPresetFlag)
};

//==============================================================================
PresetManager::Preset::Preset (const juce::File& f, const juce::Identifier& c)
    : file (f),
      name (f.getFullPathName().isNotEmpty() ? identifierFor (f.getFileNameWithoutExtension()) : Invalid),
      category (c)
{
}

bool PresetManager::CustomComparator::operator() (const juce::Identifier& a, const juce::Identifier& b) const
{
    return compareElements (a, b) < 0;
}

int PresetManager::CustomComparator::compareElements (const juce::Identifier& a, const juce::Identifier& b) const
{
    if (a == b)
        return 0;

    const auto groupA = categoryGroup (a), groupB = categoryGroup (b);

    if (groupA != groupB)
        return groupA < groupB ? -1 : 1;

    const auto order = a.toString().compare (b.toString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool PresetManager::isPossibleRecord (const juce::String& file, const juce::String& category)
{
    return file.getNumBytesAsUTF8() <= StateLimits::maxRecordedPathBytes
           && category.getNumBytesAsUTF8() <= StateLimits::maxRecordedCategoryBytes;
}

//==============================================================================
PresetManager::PresetManager (juce::TimeSliceThread* scanner,
                              juce::AudioProcessor* owningProcessor,
                              juce::AudioProcessorValueTreeState* parameterState,
                              const juce::File& folder,
                              const juce::String& extension,
                              const StateLock* sharedStateLock)
    : scannerThread (scanner),
      processor (owningProcessor),
      valueTreeState (parameterState),
      presetFolder (folder),
      fileExtension (extension),
      libraryScan (std::make_unique<PresetLibraryScan> (folder, extension, UserCat)),
      lifetime (std::make_shared<Lifetime>()),
      stateLock (sharedStateLock != nullptr ? *sharedStateLock : ownStateLock)
{
    lifetime->owner = this;

    if (valueTreeState != nullptr)
    {
        const StateLock::ScopedLockType locked (stateLock);
        valueTreeState->state.addListener (this);
    }

    // No folder (a machine without a data folder): no library, and nothing is made or walked.
    const auto userFolder = presetFolder.getChildFile (UserCat.toString());

    if (presetFolder != juce::File() && ! userFolder.exists())
        userFolder.createDirectory();

    search();

    if (scannerThread != nullptr)
        scannerThread->addTimeSliceClient (this, 1000);

    const auto wildcard = "*" + fileExtension;

    // On Linux the system's dialogs are the desktop ones, which saveDialog and loadDialog run
    // themselves; JUCE's choosers are then its own browser, for where none is installed.
   #if JUCE_LINUX || JUCE_BSD
    constexpr bool systemDialogs = false;
   #else
    constexpr bool systemDialogs = true;
   #endif

    saveDialogStart = presetFolder.getNonexistentChildFile ("User/New Preset", fileExtension, true);
    saveChooser = std::make_unique<juce::FileChooser> (saveDialogTitle, saveDialogStart, wildcard, systemDialogs, false, nullptr);
    loadChooser = std::make_unique<juce::FileChooser> (loadDialogTitle, presetFolder, wildcard, systemDialogs, false, nullptr);

    confirmReplace = [] (const juce::MessageBoxOptions& question, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showAsync (question, [answer] (int button) { answer (button == 1); });
    };
}

PresetManager::~PresetManager()
{
    {
        // Waits for a posted callback that is running right now; later ones do nothing.
        const juce::ScopedLock sl (lifetime->lock);
        lifetime->owner = nullptr;
    }

    // A dialog still open goes now, and its answer with it.
    saveDialog.close();
    loadDialog.close();

    if (valueTreeState != nullptr)
    {
        const StateLock::ScopedLockType locked (stateLock);
        valueTreeState->state.removeListener (this);
    }

    if (scannerThread != nullptr)
        scannerThread->removeTimeSliceClient (this);
}

//==============================================================================
bool PresetManager::search()
{
    const juce::ScopedLock scanning (scanLock);

    {
        const juce::ScopedWriteLock sl (categoryLock);

        if (categories.find (UserCat) == categories.end())
            categories.emplace (UserCat, Category { UserCat, {} });
    }

    if (presetFolder != juce::File())
    {
        indexBehindScan = libraryScan->rescan() || indexBehindScan;
        libraryCutShort = libraryScan->wasCutShort();
    }

    return indexBehindScan && addScannedPresets();
}

bool PresetManager::addScannedPresets()
{
    // The presets are made before the index is locked; readers wait only while they go in.
    std::vector<Preset> found;
    found.reserve (libraryScan->getPresets().size());

    for (const auto& entry : libraryScan->getPresets())
        found.emplace_back (entry.file, entry.category);

    bool added = false;
    const juce::ScopedWriteLock sl (categoryLock);

    for (const auto& preset : found)
    {
        auto [position, newCategory] = categories.try_emplace (preset.category, Category { preset.category, {} });
        const bool newPreset = position->second.presets.try_emplace (preset.name, preset).second;

        added = added || newCategory || newPreset;
    }

    return added;
}

void PresetManager::rescanAndUpdate()
{
    const juce::ScopedLock scanning (scanLock);

    bool added = search();
    bool removed = false;

    // Only when the library changed: the index is compared with what the walk found, not with
    // the files one by one.
    if (indexBehindScan)
    {
        struct PathHash
        {
            size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
        };

        // The category of each file found, by path.
        std::unordered_map<juce::String, juce::Identifier, PathHash> listed;
        listed.reserve (libraryScan->getPresets().size());

        for (const auto& entry : libraryScan->getPresets())
            listed.emplace (entry.file.getFullPathName(), entry.category);

        // Only this thread changes the index (under scanLock): it reads it without the lock.
        std::vector<std::pair<juce::Identifier, juce::Identifier>> gone;
        std::vector<juce::Identifier> emptied;

        for (const auto& [key, category] : categories)
        {
            size_t left = category.presets.size();

            for (const auto& [name, preset] : category.presets)
            {
                const auto found = listed.find (preset.file.getFullPathName());

                if (found == listed.end() || found->second != key)
                {
                    gone.emplace_back (key, name);
                    --left;
                }
            }

            if (left == 0 && key != UserCat)
                emptied.push_back (key);
        }

        if (! gone.empty() || ! emptied.empty())
        {
            const juce::ScopedWriteLock writeLock (categoryLock);

            for (const auto& [key, name] : gone)
                categories[key].presets.erase (name);

            for (const auto& key : emptied)
                categories.erase (key);

            removed = true;
        }

        // Another file of a removed preset's name (in a deeper folder of its category) takes
        // its place.
        if (removed)
            added = addScannedPresets() || added;

        indexBehindScan = false;
    }

    if (added || removed)
        postToMessageThread ([] (PresetManager& m) { m.notifyPresetListChanged(); });

    if (removed)
        postToMessageThread ([] (PresetManager& m) { m.rematchCurrentPreset(); });
}

int PresetManager::useTimeSlice()
{
    rescanAsked = false;
    rescanAndUpdate();

    // A rescan asked for while this one ran may have come too late for it.
    return rescanAsked ? 0 : 1000;
}

void PresetManager::rescanSoon()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        rescanAndUpdate();
    }
    else if (scannerThread != nullptr && scannerThread->isThreadRunning())
    {
        rescanAsked = true;
        scannerThread->moveToFrontOfQueue (this);
    }
    else
    {
        postToMessageThread ([] (PresetManager& m) { m.rescanAndUpdate(); });
    }
}

juce::Identifier PresetManager::getCatFromLocation (const juce::File& file) const
{
    const auto folderPath = presetFolder.getFullPathName();
    const auto isPresetFolder = [&folderPath] (const juce::File& f) { return f.getFullPathName().equalsIgnoreCase (folderPath); };

    const auto parent = file.getParentDirectory();

    if (isPresetFolder (parent.getParentDirectory()))
        return identifierFor (parent.getFileName());

    if (isPresetFolder (parent))
        return UserCat;

    auto current = file;

    for (int steps = 0; steps < 10 && ! isPresetFolder (current.getParentDirectory()); ++steps)
        current = current.getParentDirectory();

    return identifierFor (current.getFileName());
}

PresetManager::Preset PresetManager::findMatchingPreset (const Preset& preset) const
{
    const juce::ScopedReadLock sl (categoryLock);

    const auto category = categories.find (preset.category);

    if (category != categories.end())
    {
        const auto found = category->second.presets.find (preset.name);

        if (found != category->second.presets.end())
            return found->second;
    }

    for (const auto& entry : categories)
    {
        const auto found = entry.second.presets.find (preset.name);

        if (found != entry.second.presets.end())
            return found->second;
    }

    return Preset (juce::File(), Invalid);
}

juce::Array<PresetManager::Preset> PresetManager::getPresetsInCategory (juce::Identifier category) const
{
    juce::Array<Preset> result;
    const juce::ScopedReadLock sl (categoryLock);

    if (category == AllCat)
    {
        // Gathered in category order and sorted once, keeping that order among equal names:
        // inserting each one in place would cost the square of the library's size.
        size_t total = 0;

        for (const auto& entry : categories)
            total += entry.second.presets.size();

        result.ensureStorageAllocated ((int) total);

        for (const auto& entry : categories)
            for (const auto& preset : entry.second.presets)
                result.add (preset.second);

        NameComparator byName;
        result.sort (byName, true);
        return result;
    }

    const auto found = categories.find (category);

    if (found != categories.end())
        for (const auto& preset : found->second.presets)
            result.add (preset.second);

    return result;
}

juce::StringArray PresetManager::getCategoryNames() const
{
    juce::StringArray names;
    const juce::ScopedReadLock sl (categoryLock);

    for (const auto& entry : categories)
        names.add (entry.first.toString());

    return names;
}

int PresetManager::getNumCategories() const
{
    const juce::ScopedReadLock sl (categoryLock);
    return (int) categories.size();
}

PresetManager::Preset PresetManager::getCurrentPreset() const
{
    const std::lock_guard<std::mutex> sl (presetLock);
    return currentPreset;
}

bool PresetManager::isLoadingPreset() const
{
    const std::lock_guard<std::mutex> sl (presetLock);
    return isLoading;
}

void PresetManager::addListener (PresetManagerListener* listener)
{
    jassert (listener != nullptr);

    if (listener == nullptr)
        return;

    // Under the listener lock, so that a host thread's report of a newer preset cannot come
    // in between and be overtaken by this one.
    const juce::ScopedLock sl (listeners.getListeners().getLock());
    listeners.add (listener);
    listener->presetChanged (getCurrentPreset());
}

void PresetManager::removeListener (PresetManagerListener* listener)
{
    listeners.remove (listener);
}

void PresetManager::notifyPresetListChanged()
{
    listeners.call ([] (PresetManagerListener& l) { l.presetListChanged(); });
}

void PresetManager::notifyPresetChanged()
{
    const juce::ScopedLock sl (listeners.getListeners().getLock());
    listeners.call ([this] (PresetManagerListener& l) { l.presetChanged (getCurrentPreset()); });
}

PresetManager::Preset PresetManager::presetForRecord (const Preset& recorded) const
{
    auto match = findMatchingPreset (recorded);

    // A preset file that the index does not hold (the walk passes over a name that is not
    // UTF-8) but that is there is still the preset that was loaded: it keeps its own name.
    if (match.file.getFullPathName().isEmpty() && recorded.file.existsAsFile())
        return recorded;

    return match;
}

void PresetManager::rematchCurrentPreset()
{
    const auto current = getCurrentPreset();
    const auto match = presetForRecord (current);

    if (match.category != current.category)
        setCurrentPreset (match.file, match.category.toString());
}

void PresetManager::postToMessageThread (std::function<void (PresetManager&)> function) const
{
    juce::MessageManager::callAsync ([life = lifetime, function = std::move (function)]
    {
        const juce::ScopedLock sl (life->lock);

        if (life->owner != nullptr)
            function (*life->owner);
    });
}

//==============================================================================
void PresetManager::setCurrentPreset (const juce::File& file, const juce::String& category)
{
    if (valueTreeState == nullptr)
        return;

    juce::ValueTree record (CurrPresetTreeId);
    record.setProperty (CurrPresetFileId, file.getFullPathName(), nullptr);
    record.setProperty (CurrPresetCatId, category, nullptr);

    const StateLock::ScopedLockType locked (stateLock);
    auto& state = valueTreeState->state;

    if (! state.isValid())
        return;

    auto child = state.getChildWithName (CurrPresetTreeId);

    if (! child.isValid())
    {
        child = juce::ValueTree (CurrPresetTreeId);
        state.appendChild (child, nullptr);
    }

    child.copyPropertiesFrom (record, nullptr);

    // Listeners hear of both keys even when neither changed.
    child.sendPropertyChangeMessage (CurrPresetFileId);
    child.sendPropertyChangeMessage (CurrPresetCatId);
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (tree.hasType (CurrPresetTreeId))
        adoptRecordedPreset (tree);
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    if (isLoadingPreset())
        return;

    const auto child = tree.getChildWithName (CurrPresetTreeId);

    if (child.isValid())
        adoptRecordedPreset (child);
}

void PresetManager::adoptRecordedPreset (const juce::ValueTree& record)
{
    const auto categoryText = record.getProperty (CurrPresetCatId).toString();
    const auto fileText = record.getProperty (CurrPresetFileId).toString();

    if (categoryText.isEmpty() || fileText.isEmpty() || ! isPossibleRecord (fileText, categoryText))
        return;

    const Preset recorded (fileFromRecordedPath (fileText), juce::Identifier (categoryText));
    bool exact = false;

    {
        const std::lock_guard<std::mutex> sl (presetLock);
        exact = keepExactPreset;
    }

    const auto matched = exact ? recorded : presetForRecord (recorded);

    {
        const std::lock_guard<std::mutex> sl (presetLock);
        currentPreset = matched;
    }

    // The rescan walks the whole preset folder: not while the state is locked, where it would
    // hold up a host's restore and the editor.
    stateLock.afterRelease ({ this, "rescan" }, [this] { rescanSoon(); });
    stateLock.afterRelease ({ this, "presetChanged" }, [this] { notifyPresetChanged(); });
}

//==============================================================================
juce::Result PresetManager::savePreset (const juce::File& file)
{
    if (file == juce::File())
    {
        if (saveChooser == nullptr || ! canShowFileDialogs())
            return juce::Result::ok();

        openDialog (saveDialog, *saveChooser, DesktopFileDialog::Kind::save, saveDialogTitle, saveDialogStart,
                    &PresetManager::saveDialogAnswered);
        return juce::Result::ok();
    }

    if (fileNameShowsNothing (file.getFileName()))
        return juce::Result::fail ("its name shows nothing");

    const auto category = getCatFromLocation (file);
    Preset previousPreset;
    juce::ValueTree previousRecord;
    juce::MemoryBlock state;

    {
        // The record and the state that carries it, with no host restore in between.
        const StateLock::ScopedLockType locked (stateLock);
        const ScopedFlag<std::atomic<bool>> saving (isSaving);
        previousPreset = getCurrentPreset();

        if (valueTreeState != nullptr)
            previousRecord = valueTreeState->state.getChildWithName (CurrPresetTreeId).createCopy();

        {
            const ScopedPresetFlag exact (*this, &PresetManager::keepExactPreset);
            setCurrentPreset (file, category.toString());
        }

        if (processor != nullptr)
            processor->getStateInformation (state);
    }

    // Through a link, a save replaces only a file inside the preset folder or a preset of ours:
    // JUCE's binary XML form of a state of the type being saved.
    AtomicFileWriter::Kind preset;
    preset.name = "preset";
    preset.folder = presetFolder;
    preset.folderName = "the preset folder";
    preset.maxSize = maxPresetFileSize;
    preset.holds = [type = outerElementOf (state.getData(), state.getSize())] (const void* data, size_t size)
    {
        return ! type.empty() && outerElementOf (data, size) == type;
    };

    // A preset that would not load again is not written: a load refuses a file of that size.
    const auto result = state.getSize() > (size_t) maxPresetFileSize
                             ? juce::Result::fail ("too large for a preset")
                             : AtomicFileWriter::write (file, state.getData(), state.getSize(), preset);

    // A preset that was not written must not stay current; one that was is in the index at once.
    if (result.failed())
        restoreCurrentPreset (file, previousRecord, previousPreset);
    else
        rescanAndUpdate();

    return result;
}

bool PresetManager::fileNameShowsNothing (const juce::String& fileName) const
{
    const auto name = fileName.endsWith (fileExtension) ? fileName.dropLastCharacters (fileExtension.length()) : fileName;

    if (name == "." || name == "..")
        return true;

    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (showsSomething (*c))
            return false;

    return true;
}

juce::File PresetManager::presetFileFor (const juce::File& file) const
{
    if (file.getFileName().endsWith (fileExtension))
        return file;

    return file.getSiblingFile (file.getFileName() + fileExtension);
}

void PresetManager::saveChosenFile (const juce::File& chosen)
{
    const auto file = presetFileFor (chosen);

    // The dialog asked before replacing the file it was given; the name with the extension is
    // another file, so ask about that one here. (A folder of that name is not replaced: the save
    // fails and says so.)
    if (file == chosen || ! file.existsAsFile())
    {
        saveAndReport (file);
        return;
    }

    if (confirmReplace == nullptr)
        return;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Replace preset?")
                             .withMessage ("\"" + file.getFileName() + "\" already exists. Do you want to replace it?")
                             .withButton ("Replace")
                             .withButton ("Cancel");

    confirmReplace (options, [life = lifetime, file] (bool replace)
    {
        const juce::ScopedLock sl (life->lock);

        if (replace && life->owner != nullptr)
            life->owner->saveAndReport (file);
    });
}

void PresetManager::saveDialogAnswered (const DesktopFileDialog::Answer& answer)
{
    if (answer.refusal.isNotEmpty())
    {
        if (onDialogSaveFinished)
            onDialogSaveFinished (juce::File(), juce::Result::fail (answer.refusal));
    }
    else if (answer.file != juce::File())
    {
        saveChosenFile (answer.file);
    }
}

void PresetManager::saveAndReport (const juce::File& file)
{
    const auto result = savePreset (file);

    if (onDialogSaveFinished)
        onDialogSaveFinished (file, result);
}

void PresetManager::restoreCurrentPreset (const juce::File& unsaved, const juce::ValueTree& record, const Preset& preset)
{
    if (valueTreeState == nullptr)
        return;

    const StateLock::ScopedLockType locked (stateLock);
    auto& state = valueTreeState->state;
    auto child = state.getChildWithName (CurrPresetTreeId);

    // A host that restored a project since the save recorded its file has put the project's
    // preset in place: that one stays.
    if (child[CurrPresetFileId].toString() != unsaved.getFullPathName())
        return;

    {
        const ScopedPresetFlag exact (*this, &PresetManager::keepExactPreset);

        if (record.isValid())
            child.copyPropertiesFrom (record, nullptr);
        else
            state.removeChild (child, nullptr);
    }

    {
        const std::lock_guard<std::mutex> sl (presetLock);
        currentPreset = preset;
    }

    stateLock.afterRelease ({ this, "rescan" }, [this] { rescanSoon(); });
    stateLock.afterRelease ({ this, "presetChanged" }, [this] { notifyPresetChanged(); });
}

juce::Result PresetManager::loadPreset (const Preset& preset)
{
    if (preset.file.getFullPathName().isEmpty() || ! preset.file.exists())
    {
        if (loadChooser != nullptr && canShowFileDialogs())
            openDialog (loadDialog, *loadChooser, DesktopFileDialog::Kind::open, loadDialogTitle, presetFolder,
                        &PresetManager::loadDialogAnswered);

        return juce::Result::ok();
    }

    const auto result = loadFromFile (preset);

    if (result.failed())
        reportFailedLoad (preset.file, result);

    return result;
}

void PresetManager::openDialog (DesktopFileDialog& dialog, juce::FileChooser& chooser, DesktopFileDialog::Kind kind,
                                const juce::String& title, const juce::File& start,
                                void (PresetManager::* answered) (const DesktopFileDialog::Answer&))
{
    // Called on the message thread, unless this manager is gone by then.
    const auto handle = [life = lifetime, answered] (const DesktopFileDialog::Answer& answer)
    {
        const juce::ScopedLock sl (life->lock);

        if (life->owner != nullptr)
            (life->owner->*answered) (answer);
    };

    if (dialog.open (kind, title, start, "*" + fileExtension, handle))
        return;

    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    const auto flags = kind == DesktopFileDialog::Kind::save ? Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting
                                                             : Flags::openMode | Flags::canSelectFiles;

    // JUCE's browser names only files that are there (or, saving, in a folder that is there);
    // its answer is taken once the chooser is done with it.
    chooser.launchAsync (flags, [handle] (const juce::FileChooser& done)
    {
        if (const auto result = done.getResult(); result != juce::File())
            juce::MessageManager::callAsync ([handle, result] { handle ({ result, {} }); });
    });
}

void PresetManager::loadDialogAnswered (const DesktopFileDialog::Answer& answer)
{
    if (answer.refusal.isNotEmpty())
    {
        reportFailedLoad ({}, juce::Result::fail (answer.refusal));
        return;
    }

    if (answer.file == juce::File())
        return;

    // Loaded from the file itself, never through loadPreset(): a chosen file that is missing
    // must not open the dialog once more.
    const auto result = loadFromFile (Preset (answer.file, getCatFromLocation (answer.file)));

    if (result.failed())
        reportFailedLoad (answer.file, result);
}

void PresetManager::reportFailedLoad (const juce::File& file, const juce::Result& result)
{
    const auto report = [file, result] (PresetManager& m)
    {
        if (m.onLoadFailed)
            m.onLoadFailed (file, result);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        report (*this);
    else
        postToMessageThread (report);
}

juce::Result PresetManager::loadFromFile (const Preset& preset)
{
    juce::MemoryBlock bytes;

    // Not a regular file, empty, too large or unreadable: nothing to load.
    if (const auto read = readPresetFile (preset.file, bytes); read.failed())
        return read;

    // The bytes are parsed before the state lock is taken: a host restoring a project and the
    // editor wait only while the state is swapped and the preset recorded.
    const auto size = (int) bytes.getSize();
    std::function<void()> putInPlace;

    if (loadStateCallback)
    {
        putInPlace = loadStateCallback (bytes.getData(), size);

        // Nothing was loaded, so nothing is recorded either.
        if (! putInPlace)
            return juce::Result::fail ("it is not a preset of this plug-in");
    }
    else if (processor != nullptr)
    {
        putInPlace = [this, &bytes, size] { processor->setStateInformation (bytes.getData(), size); };
    }

    // The loaded state and its record, with no host restore in between.
    const StateLock::ScopedLockType locked (stateLock);

    {
        const ScopedPresetFlag loading (*this, &PresetManager::isLoading);

        if (putInPlace)
            putInPlace();
    }

    setCurrentPreset (preset.file, preset.category.toString());
    return juce::Result::ok();
}

juce::Result PresetManager::readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    juce::MemoryBlock data;

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return juce::Result::fail ("not a file");

    if (file.getSize() > maxPresetFileSize)
        return juce::Result::fail ("too large for a preset");

    if (! file.loadFileAsData (data))
        return juce::Result::fail ("cannot be read");
   #else
    // Opened without waiting (a FIFO would wait for a writer), then checked through the open
    // descriptor, so that nothing can take the file's place in between.
    const ScopedFileDescriptor opened (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;

    if (opened.fd < 0 || ::fstat (opened.fd, &info) != 0)
        return juce::Result::fail (std::strerror (errno));

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("not a regular file");

    if (info.st_size > maxPresetFileSize)
        return juce::Result::fail ("too large for a preset");

    if (const auto read = readUpTo (opened.fd, maxPresetFileSize, data, "too large for a preset"); read.failed())
        return read;
   #endif

    if (data.isEmpty())
        return juce::Result::fail ("empty");

    bytes.swapWith (data);
    return juce::Result::ok();
}

std::pair<std::optional<PresetManager::Preset>, size_t> PresetManager::stepFrom (const Preset& from, bool next) const
{
    const juce::ScopedReadLock sl (categoryLock);

    std::vector<const Category*> filled;
    size_t numPresets = 0;

    for (const auto& entry : categories)
    {
        if (! entry.second.presets.empty())
            filled.push_back (&entry.second);

        numPresets += entry.second.presets.size();
    }

    if (filled.empty())
        return { std::nullopt, 0 };

    const auto current = categories.find (from.category);

    if (current == categories.end() || current->second.presets.empty())
        return { filled.front()->presets.begin()->second, numPresets };

    const auto& presets = current->second.presets;
    auto position = presets.find (from.name);

    if (position == presets.end())
        return { presets.begin()->second, numPresets };

    const auto index = (size_t) std::distance (filled.begin(), std::find (filled.begin(), filled.end(), &current->second));
    const auto count = filled.size();

    if (next)
    {
        if (++position != presets.end())
            return { position->second, numPresets };

        return { filled[(index + 1) % count]->presets.begin()->second, numPresets };
    }

    if (position != presets.begin())
        return { std::prev (position)->second, numPresets };

    return { std::prev (filled[(index + count - 1) % count]->presets.end())->second, numPresets };
}

void PresetManager::incrementPreset (bool next)
{
    auto [target, numPresets] = stepFrom (getCurrentPreset(), next);

    // A preset that cannot be read (not a regular file, too large, unreadable) is passed over,
    // once round the library at most, so that stepping never sticks on it.
    for (size_t tried = 0; target.has_value() && tried < numPresets; ++tried)
    {
        // A preset whose file has gone since the last rescan opens the open dialog.
        if (! target->file.exists())
        {
            loadPreset (*target);
            return;
        }

        if (loadFromFile (*target).wasOk())
            return;

        target = stepFrom (*target, next).first;
    }
}

bool PresetManager::canShowFileDialogs()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE talks to X11 here; without a display there is nothing to show a dialog on, and
    // asking the desktop for its screens would only try to connect.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
   #endif

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
