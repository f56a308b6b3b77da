// An instance on a machine without a usable home folder (no HOME, no XDG_DATA_HOME, no password
// database) has no data folder: it writes nothing at the file system's root, where the data folder
// used to end up. Run as a process of its own, with an empty folder as its root.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

TEST (NoHomeFolder, AnInstanceWritesNothingAtTheFileSystemsRoot)
{
    TestSupport::clearDataFolder();
    const auto root = TestSupport::getDataFolder().getChildFile ("root");
    ASSERT_TRUE (root.createDirectory());

    const auto rootPath = root.getFullPathName().toStdString();
    const char* arguments[] = { QUMA_INSTANCE_WITHOUT_HOME_EXE, rootPath.c_str(), nullptr };
    pid_t pid = 0;
    int status = 0;
    ASSERT_EQ (posix_spawn (&pid, arguments[0], nullptr, nullptr, const_cast<char**> (arguments), environ), 0);
    ASSERT_EQ (waitpid (pid, &status, 0), pid);

    if (WIFEXITED (status) && WEXITSTATUS (status) == 3)
    {
        std::cout << "[ SKIPPED  ] this machine gives a program no root of its own\n";
        return;
    }

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "wait status " << status;

    juce::StringArray written;

    for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories, true))
        written.add (file.getRelativePathFrom (root));

    EXPECT_EQ (written.joinIntoString ("\n"), juce::String());
}
