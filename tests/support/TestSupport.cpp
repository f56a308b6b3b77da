#include "TestSupport.h"

#include <dlfcn.h>

namespace TestSupport
{
juce::File getDataFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}

void clearDataFolder()
{
    const auto folder = getDataFolder();
    jassert (folder.getFullPathName().contains ("quma-tests"));
    folder.deleteRecursively();
    folder.createDirectory();
}

void tolerateXErrors()
{
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    // JUCE loads libX11 at run time; nothing to do when it is not loaded.
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });

        dlclose (x11);
    }
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (std::function<bool()> predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (5);
    }

    return true;
}
}
