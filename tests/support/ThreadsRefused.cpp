#include "ThreadsRefused.h"

#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local bool refusing = false;
thread_local int refused = 0;

using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
} // namespace

// The program's own definition comes before the C library's, for the standard library and
// every other library as well. The real one is the next definition after this program's: the
// C library's, or a sanitizer's, which hands on to the C library's in turn.
extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*start) (void*), void* argument)
{
    if (refusing)
    {
        ++refused;
        return EAGAIN;
    }

    static const auto real = reinterpret_cast<Create> (::dlsym (RTLD_NEXT, "pthread_create"));

    if (real == nullptr)
        return EAGAIN;

    return real (thread, attributes, start, argument);
}

namespace TestSupport
{
ThreadsRefused::ThreadsRefused()
{
    refusing = true;
    refused = 0;
}

ThreadsRefused::~ThreadsRefused()
{
    refusing = false;
}

int ThreadsRefused::refusals() const
{
    return refused;
}
} // namespace TestSupport
