// A small shared object holding the editor's renderer check, for a program to load and unload
// as a host does with the plug-in. Built so that unloading it really unmaps it (see
// tests/CMakeLists.txt); the driver is the loading program's, as a graphics driver lives in a
// library of its own.
#include "OpenGLChoice.h"

/** Runs the renderer check with `driver` as the graphics driver's answer and `waitMilliseconds`
    as its limit; 1 when the driver answered in time, 0 when the check gave up waiting. */
extern "C" __attribute__ ((visibility ("default"))) int checkRendererWith (void (*driver)(), int waitMilliseconds)
{
    const auto renderer = OpenGLChoice::readRendererWithin (std::chrono::milliseconds (waitMilliseconds), [driver]
    {
        driver();
        return juce::String ("NVIDIA GeForce RTX 3060/PCIe/SSE2");
    });

    return renderer.isNotEmpty() ? 1 : 0;
}
