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
      run on the changing thread, inside the lock.
    - Inside the lock nothing slow happens and nothing waits for another thread. Work that a
      callback must not do there (a walk through the preset folder, telling other listeners) is
      handed to afterRelease() and runs on the same thread as soon as its outermost holder lets
      go, so a restore holds the lock only while the tree is swapped.
    - Code that must never wait (the editor's periodic refresh and its layout) takes the lock
      with ScopedTryLockType and makes do without the tree when it is busy.

    Lock order: this lock comes first. While holding it a thread may take JUCE's own lock of the
    parameter state (copyState, replaceState), the preset index lock and the preset manager's
    listener lock, but no code that holds one of those, or waits for the message thread, may ask
    for this one.
*/
class StateLock
{
public:
    StateLock() = default;

    using ScopedLockType = juce::GenericScopedLock<StateLock>;
    using ScopedTryLockType = juce::GenericScopedTryLock<StateLock>;

    /** Waits for the lock; a thread that holds it already may enter again. */
    void enter() const noexcept;
    /** Takes the lock when it is free or held by this thread; never waits. */
    bool tryEnter() const noexcept;
    /** Leaves the lock; the outermost exit runs the work queued by afterRelease(). */
    void exit() const noexcept;

    bool isHeldByCurrentThread() const noexcept;

    /** Runs the work once the calling thread has let go of the lock, or at once when it does not
        hold it. Work queued under the same key before the lock is let go runs only once. */
    void afterRelease (const void* key, std::function<void()> work) const;

private:
    using Deferred = std::vector<std::pair<const void*, std::function<void()>>>;

    void entered() const noexcept;

    juce::CriticalSection lock;
    mutable std::atomic<juce::Thread::ThreadID> owner { nullptr };
    mutable int depth = 0;     // guarded by lock
    mutable Deferred deferred; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (StateLock)
};
