#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

/**
    The lock of a plug-in's parameter state tree, and the one rule by which several threads share
    that tree: a host may save or restore the state on a thread of its own while the editor and
    the preset manager read and change it on the message thread.

    - Every reader and writer of the tree outside the audio thread (which never touches it) holds
      this lock for as long as it uses the tree: host saves and restores, including turning the
      tree into XML and swapping it; preset loads and saves; the preset manager's record of the
      current preset; the editor's properties. Listener callbacks that a change of the tree makes
      run on the changing thread, inside the lock. The processor's state accessors
      (getStateProperty() and the others) hold it for their callers.
    - Inside the lock nothing slow happens and nothing waits for another thread. Work that a
      callback must not do there (telling other listeners, asking for a rescan of the preset
      folder) is handed to afterRelease() and runs on the same thread as soon as its outermost
      holder lets go, so a restore holds the lock only while the tree is swapped.
    - Once the editor is open, it never waits for the lock to read or write its own properties
      (window scale, tweak panel, hint switch): its refresh, its layout, its resizes and its
      switches take the lock with ScopedTryLockType (the processor's ...IfFree accessors). What
      they cannot read they keep as it was; what they cannot write they write at the next
      refresh, or store when the window closes. Opening and closing the editor wait (to join and
      leave the tree's listeners, and on closing to store what it could not write yet), and
      so do the preset and default-state actions it starts, which replace the whole state; the
      lock is only ever held briefly, so these wait at most for one swap of the tree.

    Lock order: this lock comes first. While holding it a thread may take JUCE's own lock of the
    parameter state (copyState, replaceState), the preset index lock and the preset manager's
    listener and current-preset locks, but no code that holds one of those, or waits for the message thread, may ask
    for this one.
*/
class StateLock
{
public:
    StateLock() = default;

    using ScopedLockType = juce::GenericScopedLock<StateLock>;
    using ScopedTryLockType = juce::GenericScopedTryLock<StateLock>;

    /** Names one piece of deferred work: the object it is for and the job it does there. */
    struct Job
    {
        const void* owner;
        const char* name; // a string literal; jobs are told apart by its text

        bool operator== (const Job& other) const noexcept;
    };

    /** Waits for the lock; a thread that holds it already may enter again. */
    void enter() const noexcept;
    /** Takes the lock when it is free or held by this thread; never waits. */
    bool tryEnter() const noexcept;
    /** Leaves the lock; the outermost exit runs the work queued by afterRelease(). Work that
        throws is abandoned; the work queued after it still runs. */
    void exit() const noexcept;

    bool isHeldByCurrentThread() const noexcept;

    /** Runs the work once the calling thread has let go of the lock, or at once when it does not
        hold it. The same job queued again before the lock is let go runs once, in its first
        place, as it was last asked for. */
    void afterRelease (Job job, std::function<void()> work) const;

private:
    using Deferred = std::vector<std::pair<Job, std::function<void()>>>;

    void entered() const noexcept;

    juce::CriticalSection lock;
    mutable std::atomic<juce::Thread::ThreadID> owner { nullptr };
    mutable int depth = 0;     // guarded by lock
    mutable Deferred deferred; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (StateLock)
};
