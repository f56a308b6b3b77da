#pragma once

namespace TestSupport
{
/** While it lives, no thread can be started from the thread that made it: pthread_create fails
    with EAGAIN there, as in a process at its limit of threads (std::thread's constructor then
    throws std::system_error). Other threads start theirs as usual.

    It works by standing in for pthread_create, which every other call reaches as before, so that
    threads started inside libraries are refused as well. ThreadsRefused.cpp is therefore not in
    the support library but compiled into the one test program that uses it (presets_tests). */
class ThreadsRefused
{
public:
    ThreadsRefused();
    ~ThreadsRefused();

    ThreadsRefused (const ThreadsRefused&) = delete;
    ThreadsRefused& operator= (const ThreadsRefused&) = delete;

    /** How many starts were refused since this was made. */
    int refusals() const;
};
} // namespace TestSupport
