/*
 * Runs queued jobs on a fixed set of threads that are joined on destruction. Workers take entries
 * from the front of `queued` and list them in `running` until the job has returned and, if owned,
 * been deleted; a job that asks to run again goes to the back. One mutex guards both lists and the
 * stop flag. `workArrived` wakes workers, and `jobReturned` wakes callers waiting for jobs to end.
 */
#include "platform/JoiningThreadPool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace nolk::platform
{

namespace
{
// Set only around a job's run, so currentJob() is null on a thread that is not inside one.
thread_local juce::ThreadPoolJob* runningOnThisThread = nullptr;

class FunctionJob final : public juce::ThreadPoolJob
{
public:
    explicit FunctionJob(std::function<void()> work) : juce::ThreadPoolJob("function job"), body(std::move(work)) {}

    JobStatus runJob() override
    {
        body();
        return jobHasFinished;
    }

private:
    std::function<void()> body;
};

// A job that throws has finished: the exception would otherwise leave the worker's thread and
// end the process. It is logged with the job's name, and the job goes as a finished one does.
juce::ThreadPoolJob::JobStatus runJobCatchingExceptions(juce::ThreadPoolJob& job)
{
    const auto logFailure = [&job](const juce::String& what) {
        juce::Logger::writeToLog("worker job failed job=\"" + job.getJobName() + "\" error=" + what);
    };

    try
    {
        return job.runJob();
    }
    catch (const std::exception& failure)
    {
        logFailure(juce::String::fromUTF8(failure.what()));
    }
    catch (...)
    {
        logFailure("unknown exception");
    }
    return juce::ThreadPoolJob::jobHasFinished;
}
} // namespace

JoiningThreadPool::JoiningThreadPool(int numberOfThreads, const juce::String& threadName) : name(threadName)
{
    // A count of zero or less still gives one worker, since jobs would otherwise wait forever.
    for (int i = 0; i < std::max(1, numberOfThreads); ++i)
        threads.emplace_back([this] { runWorker(); });
}

JoiningThreadPool::~JoiningThreadPool()
{
    {
        // Set under the lock so that a worker about to sleep cannot miss it. The lock is let go
        // before removeAllJobs(), which takes it again.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    removeAllJobs(true, -1);
    workArrived.notify_all();
    for (auto& thread : threads)
        thread.join();
    // What a job added while the pool was stopping never ran.
    for (const auto& entry : queued)
        dispose(entry);
}

void JoiningThreadPool::addJob(juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    if (job == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The serial is unique to each added job and stays with it when it is queued again.
        queued.push_back({ job, deleteJobWhenFinished, false, ++lastSerial });
    }
    workArrived.notify_one();
}

void JoiningThreadPool::addJob(std::function<void()> job)
{
    addJob(new FunctionJob(std::move(job)), true);
}

bool JoiningThreadPool::removeAllJobs(bool interruptRunningJobs, int timeOutMs)
{
    // Queued jobs are moved out here and deleted after the lock is released, because a job's
    // destructor may call back into the pool.
    std::deque<Entry> dropped;
    std::unique_lock<std::mutex> guard(lock);
    dropped.swap(queued);
    for (auto* entry : running)
    {
        // Keeps the worker from queueing the job again, even when it is not asked to exit. The job
        // pointer is null while its worker is deleting it.
        entry->removed = true;
        if (interruptRunningJobs && entry->job != nullptr)
            entry->job->signalJobShouldExit();
    }
    // By serial: a worker's next entry may live where its last one did.
    std::vector<std::uint64_t> waitingFor;
    for (const auto* entry : running)
        waitingFor.push_back(entry->serial);
    // Only jobs running at the time of the call count: if 4 and 5 were running and a worker goes
    // on to 6, the wait ends once 4 and 5 have left.
    const auto stillRunning = [&] {
        return std::any_of(running.begin(), running.end(), [&](const Entry* entry) {
            return std::find(waitingFor.begin(), waitingFor.end(), entry->serial) != waitingFor.end();
        });
    };
    bool finished = true;
    // A negative timeout waits without limit, so a job of this pool must not make such a call: it
    // would wait for itself.
    if (timeOutMs < 0)
        jobReturned.wait(guard, [&] { return !stillRunning(); });
    else
        finished = jobReturned.wait_for(guard, std::chrono::milliseconds(timeOutMs), [&] { return !stillRunning(); });
    guard.unlock();
    for (const auto& entry : dropped)
        dispose(entry);
    // After false, a job the pool does not own may still be running, so its owner must keep it
    // alive.
    return finished;
}

bool JoiningThreadPool::waitForJobToFinish(const juce::ThreadPoolJob* job, int timeOutMs) const
{
    std::unique_lock<std::mutex> guard(lock);
    if (timeOutMs < 0)
    {
        // A job that runs again moves from `running` to `queued` under one hold of the lock, so it
        // is not mistaken for finished in between.
        jobReturned.wait(guard, [&] { return !holds(job); });
        return true;
    }
    return jobReturned.wait_for(guard, std::chrono::milliseconds(timeOutMs), [&] { return !holds(job); });
}

// The caller must hold the lock.
bool JoiningThreadPool::holds(const juce::ThreadPoolJob* job) const
{
    const auto isJob = [job](const Entry& entry) { return entry.job == job; };
    return std::any_of(queued.begin(), queued.end(), isJob)
           || std::any_of(running.begin(), running.end(), [&](const Entry* entry) { return isJob(*entry); });
}

juce::StringArray JoiningThreadPool::getNamesOfAllJobs(bool onlyReturnActiveJobs) const
{
    const std::lock_guard<std::mutex> guard(lock);
    juce::StringArray names;
    for (const auto* entry : running)
        if (entry->job != nullptr)
            names.add(entry->job->getJobName());
    if (!onlyReturnActiveJobs)
        for (const auto& entry : queued)
            names.add(entry.job->getJobName());
    return names;
}

juce::ThreadPoolJob* JoiningThreadPool::currentJob() noexcept
{
    return runningOnThisThread;
}

int JoiningThreadPool::getNumJobs() const
{
    // Includes an entry whose job is just being deleted, so the count can briefly exceed the
    // number of names listed.
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(queued.size() + running.size());
}

void JoiningThreadPool::runWorker()
{
    juce::Thread::setCurrentThreadName(name);
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        workArrived.wait(guard, [this] { return stopping || !queued.empty(); });
        // Checked before the queue is touched, so jobs still queued at a stop are left for the
        // destructor to dispose of.
        if (stopping)
            return;
        Entry entry = queued.front();
        queued.pop_front();
        // `running` points at this local entry, so both branches below must erase it before the
        // loop goes round.
        running.push_back(&entry);
        guard.unlock();

        runningOnThisThread = entry.job;
        const auto status = runJobCatchingExceptions(*entry.job);
        runningOnThisThread = nullptr;

        guard.lock();
        // Read after locking again, since removeAllJobs() may have set `removed` while the job
        // ran.
        const bool again = status == juce::ThreadPoolJob::jobNeedsRunningAgain && !entry.removed && !stopping;
        if (again)
        {
            running.erase(std::find(running.begin(), running.end(), &entry));
            // At the back, so other waiting jobs get their turn. No wake-up is needed: this worker
            // finds the queue non-empty when it loops.
            queued.push_back(entry);
        }
        else
        {
            // Deleted before it leaves the running list, so a caller that waited for it finds it
            // gone; nobody may signal it from here on.
            auto* finished = std::exchange(entry.job, nullptr);
            // Unlocked so that the job's destructor can use the pool, for instance to add another
            // job.
            guard.unlock();
            if (entry.owned)
                delete finished;
            guard.lock();
            running.erase(std::find(running.begin(), running.end(), &entry));
        }
        // Waiters test different conditions, so all of them are woken.
        jobReturned.notify_all();
    }
}

void JoiningThreadPool::dispose(const Entry& entry)
{
    if (entry.owned)
        delete entry.job;
}

} // namespace nolk::platform
