#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

/**
    A desktop file dialog (zenity, or kdialog) run as a program of its own, whose answer is read as
    the bytes it prints.

    JUCE's FileChooser runs the same programs but takes what they print as UTF-8 text and as a
    path relative to the working folder, which it sets to the dialog's start folder for the whole
    process. zenity prints "(null)" for a path it cannot show (one in a folder whose name is not
    UTF-8) and exits as though a file were chosen, so JUCE hands on a file named "(null)" in the
    start folder; a path that is not UTF-8 becomes the path of another file. Here an answer names
    a file only when it is an absolute path of valid UTF-8 text; anything else is refused, with
    the reason. Whether the file (or its folder) exists is for its reader (or writer) to say.

    The program is chosen as JUCE chooses it (kdialog in a KDE session or where zenity is
    missing) and gets the arguments JUCE gives it. zenity runs in the start folder, as under
    JUCE, but the process's own working folder stays as it is.

    The dialog gets its standard streams and nothing else of this process: input and messages go
    to nothing, and its output is the pipe the answer is read from.

    Asynchronous: open() starts the dialog and returns at once. A thread of its own reads the
    answer, which reaches the callback on the message thread. The answer is what the dialog
    printed by the time it exits (a process it leaves behind may go on holding its output; it is
    not waited for). close(), or the object going, kills a dialog that is still open (with
    anything it started in its process group) and waits for that thread; the answer is then
    dropped. Where no thread can be started for a dialog, it is ended at once and the callback
    gets the reason as a refusal. Linux only: elsewhere isInstalled() is false and open() does
    nothing.
*/
class DesktopFileDialog
{
public:
    enum class Kind { open, save };

    /** What the dialog answered: the chosen file, or why the answer names none; both empty when
        the user cancelled. */
    struct Answer
    {
        juce::File file;
        juce::String refusal;
    };

    DesktopFileDialog();
    ~DesktopFileDialog();

    /** Whether zenity or kdialog is on the PATH. */
    static bool isInstalled();

    /** Where the dialog programs are looked for: in the folders of the PATH (std::nullopt, as
        normally), or only in the given folders, where an empty list means that no desktop
        dialog is installed. For tests, which choose the dialog they exercise with it whatever
        the machine has installed. */
    static void setProgramFolders (std::optional<juce::StringArray> folders);

    /** Opens the dialog (closing one this object has open); false when no desktop dialog is
        installed or it could not be started. The wildcard is a list such as "*.zubo;*.txt". */
    bool open (Kind kind, const juce::String& title, const juce::File& start, const juce::String& wildcard,
               std::function<void (const Answer&)> onAnswer);

    /** Closes the dialog that is open, if any; its answer is dropped. */
    void close();

private:
    struct Run;
    std::shared_ptr<Run> run;

    JUCE_DECLARE_NON_COPYABLE (DesktopFileDialog)
};
