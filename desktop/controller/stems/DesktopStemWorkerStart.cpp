/*
 * Polls once a millisecond, for at most two seconds, until the stem worker's slot is free, then
 * tries to start the job. The calling thread is blocked meanwhile, and the result says whether the
 * start was accepted.
 */
#include "desktop/controller/stems/DesktopStemWorkerStart.h"

#include <chrono>
#include <thread>

namespace nolk::desktop
{

namespace
{
constexpr auto previousJobTailLimit = std::chrono::seconds(2);
}

bool startStemServiceWorker(DesktopBackgroundWorkers& workers, DesktopBackgroundWorkers::Job job)
{
    using Slot = DesktopBackgroundWorkers::Slot;
    const auto giveUpAt = std::chrono::steady_clock::now() + previousJobTailLimit;
    while (workers.isRunning(Slot::stemSeparation) && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return workers.start(Slot::stemSeparation, std::move(job));
}

} // namespace nolk::desktop
