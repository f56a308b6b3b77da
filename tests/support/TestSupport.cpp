#include "TestSupport.h"

#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

bool setImmutable (const juce::File& file, bool immutable)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    int flags = 0;
    bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

    if (done)
    {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    ::close (fd);
    return done;
}

std::map<std::string, std::string> snapshotOf (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;

    for (const auto& entry : fs::recursive_directory_iterator (folder.getFullPathName().toStdString()))
    {
        const auto status = entry.symlink_status();
        auto& description = entries[entry.path().string()];
        description = std::to_string ((int) status.type()) + " " + std::to_string ((int) status.permissions());

        if (status.type() == fs::file_type::symlink)
            description += " -> " + fs::read_symlink (entry.path()).string();
        else if (status.type() == fs::file_type::regular)
            description += " " + juce::File (entry.path().string()).loadFileAsString().toStdString();
    }

    return entries;
}
}
