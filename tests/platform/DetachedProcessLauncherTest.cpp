// Programs started for the user (a guide or a folder through xdg-open) run on their
// own: no shell reads their arguments and nothing is left for us to reap.
#include "platform/DetachedProcessLauncher.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

namespace
{
using nolk::platform::launchDetachedProcess;

bool waitForFile(const juce::File& file)
{
    // A generous guard against a hang only: the program usually runs at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!file.existsAsFile())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(DetachedProcessLauncherTest, ArgumentsReachTheProgramUntouchedByAShell)
{
    nolk::test::TemporaryFolder folder;
    const auto target = folder.file("a file; touch injected $(echo x) 'quoted'");
    ASSERT_TRUE(launchDetachedProcess({ "touch", target.getFullPathName().toStdString() }));
    ASSERT_TRUE(waitForFile(target));
    EXPECT_EQ(folder.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // The program was handed to the system: this process has no child to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// What cannot start is said to the caller, and leaves no child behind either.
TEST(DetachedProcessLauncherTest, AProgramThatCannotStartIsAFailure)
{
    nolk::test::TemporaryFolder folder;
    const auto notExecutable = folder.file("not-executable");
    ASSERT_TRUE(notExecutable.replaceWithText("#!/bin/sh\n"));
    EXPECT_FALSE(launchDetachedProcess({}));
    for (const auto& program : { std::string("/nonexistent/program"), std::string("nolk-no-such-program-on-path"),
                                 notExecutable.getFullPathName().toStdString() })
    {
        SCOPED_TRACE(program);
        EXPECT_FALSE(launchDetachedProcess({ program }));
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
