#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <string>

namespace TestSupport
{
    /** The temporary data folder that this test process uses as its Application Support folder
        (set up by the test main before any test runs; removed when the process ends). */
    juce::File getDataFolder();

    /** Removes everything below the data folder, so that a test starts like a first run. */
    void clearDataFolder();

    /** Runs the message loop for the given time, delivering posted messages and timers. */
    void pumpMessages (int milliseconds);

    /** Runs the message loop until the predicate holds or the time runs out; true when it held. */
    bool pumpUntil (std::function<bool()> predicate, int timeoutMs = 5000);

    /** Sets or clears the file's "immutable" attribute (chattr +i), which nobody may change or
        replace, not even root; false where that is not allowed. */
    bool setImmutable (const juce::File& file, bool immutable);

    /** What lies below the folder, without following links: each path with its kind, its access
        rights and, for a link, its text, for a regular file, its bytes. Two snapshots are equal
        when nothing below the folder changed. */
    std::map<std::string, std::string> snapshotOf (const juce::File& folder);
}
