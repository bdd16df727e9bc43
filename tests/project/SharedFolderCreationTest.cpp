// Folders that concurrent operations create at once, such as the project library when two
// imports arrive together: every one of them succeeds.
#include "project/library/SharedFolderCreation.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

TEST(SharedFolderCreationTest, ThreadsCreatingTheSameNestedFolderAtOnceAllSucceed)
{
    const nolk::test::TemporaryFolder root;
    constexpr int rounds = 40;
    constexpr int threads = 8;
    for (int round = 0; round < rounds; ++round)
    {
        // Each round takes a new path, because the race is for folders that do not exist yet: the
        // second thread to reach a finished folder would have nothing left to create.
        const auto folder = root.file("round " + juce::String(round) + "/Documents/Projects");
        std::atomic<int> ready { 0 };
        std::atomic<int> failures { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                ++ready;
                // The threads wait here until all eight have counted themselves in, so that their
                // calls overlap instead of running one after another.
                while (ready.load() < threads)
                    std::this_thread::yield();
                if (!nolk::project::createSharedFolder(folder))
                    ++failures;
            });
        for (auto& worker : workers)
            worker.join();
        // Checked only after the joins, since leaving the test with a joinable thread would end
        // the process.
        ASSERT_EQ(failures.load(), 0) << "round " << round;
        ASSERT_TRUE(folder.isDirectory());
    }
}

TEST(SharedFolderCreationTest, AFileInTheWayIsAFailure)
{
    const nolk::test::TemporaryFolder root;
    const auto blocker = root.file("Documents");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    EXPECT_FALSE(nolk::project::createSharedFolder(blocker));
    // A path below the file must fail as well, not only the file's own path.
    EXPECT_FALSE(nolk::project::createSharedFolder(blocker.getChildFile("Projects")));
}

} // namespace
