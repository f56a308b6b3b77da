#include "AllocationCount.h"

#include <cstddef>

namespace
{
thread_local bool counting = false;
thread_local long count = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++count;
}
}

void AllocationCount::begin() noexcept
{
    count = 0;
    counting = true;
}

long AllocationCount::end() noexcept
{
    counting = false;
    return count;
}

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
// The sanitizers own the allocation functions; they tell this hook of every allocation.
extern "C" void __sanitizer_malloc_hook (const volatile void*, std::size_t)
{
    noteAllocation();
}
#else
// This program's C allocation functions, on top of the C library's own; operator new comes
// through them too.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    __libc_free (p);
}
}
#endif
