#pragma once

/**
    Counts the calls of expat's XML_Parse, by standing in for it in the test program and passing
    each call on to expat.
*/
namespace ExpatCallCount
{
    /** The number of XML_Parse calls this thread has made so far. */
    long madeByThisThread() noexcept;
}
