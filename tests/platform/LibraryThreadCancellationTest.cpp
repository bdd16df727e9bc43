// A thread that a library cancels asynchronously while our code runs on it with cancellation off:
// the cancel waits until the thread turns cancellation back on and then ends the thread there,
// unwinding it into its caller, and the process lives on. A body that throws turns it back on
// all the same.
#include "platform/LibraryThreadCancellation.h"

#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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

// Whether cancellation is on for the calling thread, leaving it as it is.
bool cancellationIsOn()
{
    int state = PTHREAD_CANCEL_DISABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    pthread_setcancelstate(state, nullptr);
    return state == PTHREAD_CANCEL_ENABLE;
}

struct ThrowingBodyThread
{
    std::atomic<bool> bodyRunning { false };
    std::atomic<bool> cancelAsked { false };
    std::atomic<bool> caught { false };
};

// A body that throws once the cancel was asked for: cancellation comes back on at the throw, and
// the pending cancel ends the thread there.
void* throwWhileCancelled(void* argument)
{
    auto& thread = *static_cast<ThrowingBodyThread*>(argument);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    try
    {
        nolk::platform::withThreadCancellationHeldOff([&] {
            thread.bodyRunning.store(true);
            while (!thread.cancelAsked.load())
            {
            }
            throw std::runtime_error("thrown");
        });
    }
    catch (const std::runtime_error&)
    {
        thread.caught.store(true);
    }
    return nullptr;
}

TEST(LibraryThreadCancellationTest, ABodyThatThrowsTurnsCancellationBackOn)
{
    ASSERT_TRUE(cancellationIsOn());
    EXPECT_THROW(nolk::platform::withThreadCancellationHeldOff([] { throw std::runtime_error("thrown"); }),
                 std::runtime_error);
    EXPECT_TRUE(cancellationIsOn()) << "left off by the throw";

    ThrowingBodyThread state;
    pthread_t thread {};
    ASSERT_EQ(pthread_create(&thread, nullptr, throwWhileCancelled, &state), 0);
    ASSERT_TRUE(nolk::test::waitUntil([&] { return state.bodyRunning.load(); }, 30s));
    ASSERT_EQ(pthread_cancel(thread), 0);
    state.cancelAsked.store(true);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_FALSE(state.caught.load()) << "the thread ran on with the cancel pending";
}

} // namespace
