// Jobs handed to the message thread through the turn queue, with this test's thread as the
// message thread: other descriptors of the loop (standing in for the display connection) are
// served between any two jobs however many wait, and the jobs keep their order.
#include "platform/MessageThreadTurnQueue.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using nolk::platform::MessageThreadTurnQueue;

// A descriptor of the message loop, as the display connection is one: readable once a byte is
// written, read by its callback on the message thread.
class InputDescriptor
{
public:
    InputDescriptor()
    {
        if (::pipe(ends) != 0)
            ends[0] = ends[1] = -1;
        juce::LinuxEventLoop::registerFdCallback(ends[0], [this](int descriptor) {
            char byte = 0;
            [[maybe_unused]] const auto read = ::read(descriptor, &byte, 1);
            served = true;
            if (onServed)
                onServed();
        });
    }

    ~InputDescriptor()
    {
        juce::LinuxEventLoop::unregisterFdCallback(ends[0]);
        ::close(ends[0]);
        ::close(ends[1]);
    }

    void arrive()
    {
        served = false;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(ends[1], &byte, 1);
    }

    std::atomic<bool> served { false };
    std::function<void()> onServed;

private:
    int ends[2] {};
};

// Threads that each post a job and wait until it has run before posting the next, as the
// server's workers do with the calls of agents that send their next call once answered. They stop
// by themselves after a while, so that a loop that never serves anything else ends, and a test
// fails where it would hang.
class BackToBackPosters
{
public:
    BackToBackPosters(MessageThreadTurnQueue& queue, int count, std::chrono::microseconds jobLength)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (int index = 0; index < count; ++index)
            threads.emplace_back([this, &queue, jobLength, end] {
                while (! stopping && std::chrono::steady_clock::now() < end)
                {
                    auto done = std::make_shared<std::atomic<bool>>(false);
                    // The queue may outlive this object and run a job left in it later.
                    if (! queue.post([run = jobsRun, done, jobLength] {
                            std::this_thread::sleep_for(jobLength);
                            ++*run;
                            *done = true;
                        }))
                        return;
                    while (! *done && ! stopping)
                        std::this_thread::sleep_for(50us);
                }
            });
    }

    ~BackToBackPosters()
    {
        stopping = true;
        for (auto& thread : threads)
            thread.join();
    }

    int jobs() const { return *jobsRun; }

private:
    std::shared_ptr<std::atomic<int>> jobsRun = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;
};

class MessageThreadTurnQueueTest : public ::testing::Test
{
protected:
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
};

TEST_F(MessageThreadTurnQueueTest, AnotherDescriptorIsServedBetweenAnyTwoJobsHoweverManyWait)
{
    MessageThreadTurnQueue queue;
    InputDescriptor input;
    // Posted as plain messages, eight agents' calls kept the display's events waiting for
    // seconds. Here each arrival is served before more than one further job has begun (the one
    // already handed to the message queue when it came, and at most one more), and the jobs go on.
    BackToBackPosters posters(queue, 8, 300us);
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return posters.jobs() > 16; }, 60s));

    for (int arrival = 0; arrival < 20; ++arrival)
    {
        SCOPED_TRACE(arrival);
        int jobsWhenServed = 0;
        input.onServed = [&] { jobsWhenServed = posters.jobs(); };
        const int jobsBefore = posters.jobs();
        input.arrive();
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return input.served.load(); }, 60s));
        EXPECT_LE(jobsWhenServed - jobsBefore, 2) << "jobs ran while the input waited";
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return posters.jobs() > jobsWhenServed + 4; }, 60s))
            << "the jobs stopped when the input was served";
    }
}

TEST_F(MessageThreadTurnQueueTest, JobsRunOnceEachInTheOrderPosted)
{
    MessageThreadTurnQueue queue;
    std::vector<int> order;
    std::mutex orderMutex;
    constexpr int postersCount = 4;
    constexpr int jobsEach = 250;
    std::vector<std::thread> posters;
    for (int poster = 0; poster < postersCount; ++poster)
        posters.emplace_back([&, poster] {
            for (int index = 0; index < jobsEach; ++index)
                ASSERT_TRUE(queue.post([&, poster, index] {
                    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
                    const std::lock_guard lock(orderMutex);
                    order.push_back(poster * jobsEach + index);
                }));
        });
    for (auto& poster : posters)
        poster.join();
    // A job posted by a job runs in a later turn, after those already waiting.
    ASSERT_TRUE(queue.post([&] { queue.post([&] { order.push_back(-1); }); }));

    ASSERT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] {
            const std::lock_guard lock(orderMutex);
            return order.size() == postersCount * jobsEach + 1;
        },
        60s));
    EXPECT_EQ(queue.waitingJobs(), 0u);
    EXPECT_EQ(order.back(), -1);
    order.pop_back();
    // Each poster's jobs in its own order, every job once.
    std::vector<int> nextOf(postersCount, 0);
    for (const int job : order)
    {
        const int poster = job / jobsEach;
        EXPECT_EQ(job % jobsEach, nextOf[static_cast<std::size_t>(poster)]++) << "poster " << poster;
    }
}

TEST_F(MessageThreadTurnQueueTest, JobsWaitingWhenTheQueueGoesStillRunOnceEach)
{
    std::vector<int> ran;
    {
        MessageThreadTurnQueue queue;
        for (int index = 0; index < 5; ++index)
            ASSERT_TRUE(queue.post([&ran, index] { ran.push_back(index); }));
        EXPECT_EQ(queue.waitingJobs(), 5u);
    }
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return ran.size() >= 5; }, 60s));
    nolk::test::dispatchPendingMessages();
    EXPECT_EQ(ran, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

} // namespace
