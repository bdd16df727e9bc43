/*
 * Checks that a lock file has one holder at a time, both between objects in one process and
 * between processes. Release, destruction and a lock path that cannot be used are covered as well,
 * each through the outcome that tryAcquire returns.
 */
#include "platform/ExclusiveFileLock.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using nolk::platform::ExclusiveFileLock;

TEST(ExclusiveFileLockTest, OneHolderAtATime)
{
    nolk::test::TemporaryFolder folder;
    const auto lockFile = folder.file("nested/app.lock");

    ExclusiveFileLock first;
    ExclusiveFileLock second;
    EXPECT_EQ(first.tryAcquire(lockFile), ExclusiveFileLock::Outcome::acquired);
    EXPECT_TRUE(first.isHeld());
    // Both objects live in the same process, so the lock must belong to the object: classic fcntl
    // record locks belong to the process and would let the second one in.
    EXPECT_EQ(second.tryAcquire(lockFile), ExclusiveFileLock::Outcome::heldElsewhere);
    EXPECT_FALSE(second.isHeld());

    first.release();
    EXPECT_EQ(second.tryAcquire(lockFile), ExclusiveFileLock::Outcome::acquired);

    {
        // The inner scope ends the holder without a call to release, leaving that to the
        // destructor.
        ExclusiveFileLock scoped;
        EXPECT_EQ(scoped.tryAcquire(folder.file("other.lock")), ExclusiveFileLock::Outcome::acquired);
    }
    EXPECT_EQ(first.tryAcquire(folder.file("other.lock")), ExclusiveFileLock::Outcome::acquired)
        << "destruction releases the lock";
}

TEST(ExclusiveFileLockTest, AnotherProcessSeesItHeldUntilTheHolderEnds)
{
    nolk::test::TemporaryFolder folder;
    const auto lockFile = folder.file("app.lock");
    ExclusiveFileLock holder;
    ASSERT_EQ(holder.tryAcquire(lockFile), ExclusiveFileLock::Outcome::acquired);

    // Forks a child that tries the lock and passes the outcome back as its exit status, which
    // carries only 8 bits, so the enumerator values must stay within 0 to 255. waitpid also reaps
    // the child.
    const auto outcomeInChild = [&lockFile] {
        const pid_t pid = fork();
        if (pid == 0)
        {
            ExclusiveFileLock lock;
            // _exit ends the child at once, so it neither returns into the test nor runs exit
            // handlers or flushes output buffers copied from the parent.
            _exit(static_cast<int>(lock.tryAcquire(lockFile)));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return static_cast<ExclusiveFileLock::Outcome>(WEXITSTATUS(status));
    };

    EXPECT_EQ(outcomeInChild(), ExclusiveFileLock::Outcome::heldElsewhere);
    holder.release();
    EXPECT_EQ(outcomeInChild(), ExclusiveFileLock::Outcome::acquired);
}

TEST(ExclusiveFileLockTest, AnUnusableLockFileFails)
{
    nolk::test::TemporaryFolder folder;
    // A folder already stands where the lock file should be. That must give `failed`, not
    // `heldElsewhere`, which would suggest another holder.
    ASSERT_TRUE(folder.file("a folder.lock").createDirectory());

    ExclusiveFileLock lock;
    EXPECT_EQ(lock.tryAcquire(folder.file("a folder.lock")), ExclusiveFileLock::Outcome::failed);
    EXPECT_FALSE(lock.isHeld());
}

} // namespace
