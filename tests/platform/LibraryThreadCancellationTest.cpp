// A thread that a library cancels asynchronously while our code runs on it with cancellation off:
// the cancel waits until the thread turns cancellation back on and then ends the thread there,
// unwinding it into its caller, and the process lives on.
#include "platform/LibraryThreadCancellation.h"

#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

namespace
{
using namespace std::chrono_literals;

struct CancelledThread
{
    std::atomic<bool> cancellationOff { false };
    std::atomic<bool> cancelAsked { false };
    std::atomic<bool> ranOnAfterTheCancel { false };
};

// As the JACK client library runs its threads: cancellable at any instruction.
void* runLikeALibraryThread(void* argument)
{
    auto& thread = *static_cast<CancelledThread*>(argument);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    const int previous = nolk::platform::disableThreadCancellation();
    thread.cancellationOff.store(true);
    // No cancellation point: only the restore below can act on the cancel.
    while (!thread.cancelAsked.load())
    {
    }
    nolk::platform::restoreThreadCancellation(previous);
    thread.ranOnAfterTheCancel.store(true);
    return nullptr;
}

TEST(LibraryThreadCancellationTest, ACancelAskedForWhileOffEndsTheThreadWhenItIsTurnedBackOn)
{
    CancelledThread state;
    pthread_t thread {};
    ASSERT_EQ(pthread_create(&thread, nullptr, runLikeALibraryThread, &state), 0);
    ASSERT_TRUE(nolk::test::waitUntil([&] { return state.cancellationOff.load(); }, 30s));
    ASSERT_EQ(pthread_cancel(thread), 0);
    state.cancelAsked.store(true);
    // The thread ends at the restore (this C library leaves its result null there).
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_FALSE(state.ranOnAfterTheCancel.load());
}

} // namespace
