/*
 * Checks that the job queue runs jobs one by one in order, drops waiting jobs when drained, and
 * clears its liveness flag on shutdown. LetterJob makes the order visible by appending a letter to
 * a shared string, and events let the test know which job is running before it acts.
 */
#include "runtime/SessionJobQueue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace nolk::runtime
{
namespace
{
// Records its letter; the first one waits until told to go on or asked to stop.
class LetterJob final : public juce::ThreadPoolJob
{
public:
    LetterJob(char letterToRecord, std::string& recordTo, std::mutex& recordLock, juce::WaitableEvent* started,
              juce::WaitableEvent* proceed)
        : juce::ThreadPoolJob("letter"), letter(letterToRecord), record(recordTo), lock(recordLock),
          startedEvent(started), proceedEvent(proceed)
    {
    }

    JobStatus runJob() override
    {
        if (startedEvent != nullptr)
            startedEvent->signal();
        // Waits in steps of 5 ms so that a stop request is noticed soon. A stopped job leaves the
        // loop but still records its letter, which is why "a" appears after the drain.
        while (proceedEvent != nullptr && ! proceedEvent->wait(5))
            if (shouldExit())
                break;
        const std::lock_guard<std::mutex> guard(lock);
        record += letter;
        return jobHasFinished;
    }

private:
    char letter;
    std::string& record;
    std::mutex& lock;
    juce::WaitableEvent* startedEvent;
    juce::WaitableEvent* proceedEvent;
};
} // namespace

TEST(SessionJobQueue, RunsJobsOneAtATimeInOrderAndDrainingDropsTheQueuedOnes)
{
    std::string record;
    std::mutex lock;
    juce::WaitableEvent started;
    juce::WaitableEvent proceed;
    // Declared after the string, the mutex and the events, so it is destroyed before them and no
    // job can outlive what it refers to.
    SessionJobQueue queue;

    queue.add(std::make_unique<LetterJob>('a', record, lock, &started, &proceed));
    queue.add(std::make_unique<LetterJob>('b', record, lock, nullptr, nullptr));
    // Without this wait the drain could come before the first job has started and drop it too,
    // leaving the record empty.
    ASSERT_TRUE(started.wait(10000));
    // The running job is asked to stop and waited for; the queued one never runs.
    queue.drain();
    EXPECT_EQ(record, "a");

    juce::WaitableEvent secondStarted;
    // Also shows that the queue takes new jobs after a drain.
    queue.add(std::make_unique<LetterJob>('c', record, lock, &secondStarted, nullptr));
    queue.add(std::make_unique<LetterJob>('d', record, lock, nullptr, nullptr));
    ASSERT_TRUE(secondStarted.wait(10000));
    queue.shutDown();
    // The job "c" waits for nothing, so "d" may or may not have begun when the shutdown arrives;
    // both outcomes are right.
    EXPECT_TRUE(record == "ac" || record == "acd") << record;
}

TEST(SessionJobQueue, TheLivenessFlagHoldsTrueOnlyUntilShutDown)
{
    std::weak_ptr<std::atomic<bool>> flag;
    {
        SessionJobQueue queue;
        flag = queue.livenessFlag();
        // This shared pointer keeps the flag readable after the shutdown. It goes away with the
        // queue at the end of the block, after which the weak pointer has to be expired.
        const auto locked = flag.lock();
        ASSERT_NE(locked, nullptr);
        EXPECT_TRUE(locked->load());
        queue.shutDown();
        EXPECT_FALSE(locked->load());
    }
    EXPECT_EQ(flag.lock(), nullptr);
}

} // namespace nolk::runtime
