#include "runtime/SessionJobQueue.h"

namespace nolk::runtime
{

SessionJobQueue::SessionJobQueue()
    : alive(std::make_shared<std::atomic<bool>>(true))
{
}

SessionJobQueue::~SessionJobQueue()
{
    shutDown();
}

void SessionJobQueue::add(std::unique_ptr<juce::ThreadPoolJob> job)
{
    pool.addJob(job.release(), true);
}

void SessionJobQueue::drain()
{
    // No time-out: a running job returns at its next stage, and waiting for it is what keeps
    // the pool from killing the thread in the middle of its work.
    pool.removeAllJobs(true, -1);
}

void SessionJobQueue::shutDown()
{
    alive->store(false);
    drain();
}

} // namespace nolk::runtime
