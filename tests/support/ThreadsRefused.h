#pragma once

namespace TestSupport
{
/** While it lives, no thread can be started from the thread that made it: pthread_create fails
    with EAGAIN there, as in a process at its limit of threads (std::thread's constructor then
    throws std::system_error). Other threads start theirs as usual.

    It works by standing in for pthread_create in the test program that uses it (which then
    hands every other call on to the real one), so that threads started inside libraries are
    refused as well. */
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
