/*
 * Counts each thread's XML_Parse calls: this definition is found first, adds one to a thread-local
 * counter, then forwards the call to expat's own.
 */
#include "ExpatCallCount.h"

#include <expat.h>

#include <dlfcn.h>

#include <cstdlib>

namespace
{
thread_local long calls = 0;
}

long ExpatCallCount::madeByThisThread() noexcept
{
    return calls;
}

// This program's XML_Parse, found before the one in expat's shared library.
extern "C" enum XML_Status XMLCALL XML_Parse (XML_Parser parser, const char* s, int len, int isFinal)
{
    using Parse = enum XML_Status (XMLCALL*) (XML_Parser, const char*, int, int);
    // Looked up once, on the first call. If the lookup fails, the process aborts.
    static const auto expatParse = reinterpret_cast<Parse> (::dlsym (RTLD_NEXT, "XML_Parse"));

    if (expatParse == nullptr)
        std::abort();

    ++calls;
    return expatParse (parser, s, len, isFinal);
}
