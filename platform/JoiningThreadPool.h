#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nolk::platform
{

// Worker threads for background jobs. The framework's own pool gives an idle thread half a
// second to end when it is destroyed and then kills it, which on a loaded machine crashes the
// process; this pool never kills: stopping asks running jobs to exit and waits for them.
class JoiningThreadPool
{
public:
    explicit JoiningThreadPool(int numberOfThreads, const juce::String& threadName = "Nolk Studio worker");
    // Drops the queued jobs, asks the running ones to exit and waits for every thread.
    ~JoiningThreadPool();

    JoiningThreadPool(const JoiningThreadPool&) = delete;
    JoiningThreadPool& operator=(const JoiningThreadPool&) = delete;

    // A job that answers `jobNeedsRunningAgain` goes to the back of the queue.
    void addJob(juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    void addJob(std::function<void()> job);

    // Drops the queued jobs and waits for the running ones to return, asking them to exit first
    // when `interruptRunningJobs`. A negative time-out waits as long as they take; false when
    // the time ran out with a job still running (it is not run again).
    bool removeAllJobs(bool interruptRunningJobs, int timeOutMs);

    // Waits until the job has neither a place in the queue nor a thread; false when the time
    // ran out first.
    bool waitForJobToFinish(const juce::ThreadPoolJob* job, int timeOutMs) const;

    // The job the calling thread is running for a pool of this kind; null elsewhere.
    static juce::ThreadPoolJob* currentJob() noexcept;

    int getNumJobs() const;
    int getNumThreads() const noexcept { return static_cast<int>(threads.size()); }
    juce::StringArray getNamesOfAllJobs(bool onlyReturnActiveJobs) const;

private:
    struct Entry
    {
        juce::ThreadPoolJob* job = nullptr;
        bool owned = false;
        bool removed = false;
        std::uint64_t serial = 0;
    };

    void runWorker();
    static void dispose(const Entry& entry);

    bool holds(const juce::ThreadPoolJob* job) const;

    mutable std::mutex lock;
    std::condition_variable workArrived;
    mutable std::condition_variable jobReturned;
    std::deque<Entry> queued;
    std::vector<Entry*> running;
    std::uint64_t lastSerial = 0;
    bool stopping = false;
    juce::String name;
    std::vector<std::thread> threads;
};

} // namespace nolk::platform
