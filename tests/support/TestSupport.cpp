#include "TestSupport.h"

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
