/*
 * Runs at most one background thread per slot and brings results back to the message thread. A job
 * gets a token through which it reads its cancel flag and posts completions. The finished flag,
 * guarded by a mutex, tells isRunning() and release() whether the job is over. stopAll() drops
 * alive first, which silences later completions and makes start() refuse.
 */
#include "desktop/controller/DesktopBackgroundWorkers.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>

namespace nolk::desktop
{

// Owned jointly by the slot and its thread, so a detached thread can still set finished after the
// workers are gone.
struct DesktopWorkerToken::SharedState
{
    std::atomic<bool> cancelled { false };
    std::weak_ptr<const bool> controllerAlive;
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
};

DesktopWorkerToken::DesktopWorkerToken(std::shared_ptr<SharedState> stateToUse) : state(std::move(stateToUse))
{
}

bool DesktopWorkerToken::isCancelled() const noexcept
{
    return state->cancelled.load();
}

void DesktopWorkerToken::postCompletion(std::function<void()> completion) const
{
    // The check is made when the message runs, not when it is posted, so a completion already
    // queued at shutdown is dropped too.
    auto alive = state->controllerAlive;
    juce::MessageManager::callAsync([alive = std::move(alive), completion = std::move(completion)] {
        if (alive.lock() != nullptr)
            completion();
    });
}

DesktopBackgroundWorkers::DesktopBackgroundWorkers(std::chrono::milliseconds limit)
    : renderExportShutdownLimit(limit), alive(std::make_shared<const bool>(true))
{
}

DesktopBackgroundWorkers::~DesktopBackgroundWorkers()
{
    stopAll();
}

bool DesktopBackgroundWorkers::start(Slot slot, Job job)
{
    if (alive == nullptr || isRunning(slot))
        return false;

    auto& worker = workers[static_cast<std::size_t>(slot)];
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (worker.thread.joinable())
        worker.thread.join(); // finished already: this returns at once

    auto state = std::make_shared<DesktopWorkerToken::SharedState>();
    state->controllerAlive = alive;
    worker.state = state;
    worker.thread = std::thread([state, job = std::move(job)] {
        job(DesktopWorkerToken(state));
        // Set under the mutex, so a waiter in release() cannot miss the change between its check
        // and its wait.
        const std::lock_guard lock(state->mutex);
        state->finished = true;
        state->finishedChanged.notify_all();
    });
    return true;
}

bool DesktopBackgroundWorkers::isRunning(Slot slot) const
{
    const auto& state = workers[static_cast<std::size_t>(slot)].state;
    if (state == nullptr)
        return false;
    const std::lock_guard lock(state->mutex);
    return !state->finished;
}

void DesktopBackgroundWorkers::stopAll()
{
    alive.reset();
    // Every flag goes up before the first wait, so the jobs wind down side by side.
    for (auto& worker : workers)
        if (worker.state != nullptr)
            worker.state->cancelled.store(true);

    release(workers[static_cast<std::size_t>(Slot::stemSeparation)], false);
    release(workers[static_cast<std::size_t>(Slot::remoteDelete)], false);
    // These two slots may each wait up to the limit, one after the other, so at worst the waits
    // add up to twice the limit.
    release(workers[static_cast<std::size_t>(Slot::renderExport)], true);
    release(workers[static_cast<std::size_t>(Slot::audioImport)], true);
}

void DesktopBackgroundWorkers::release(Worker& worker, bool waitBounded)
{
    // Covers slots never started, whose state is null, and those already joined or detached.
    if (!worker.thread.joinable())
        return;
    bool finished = false;
    {
        std::unique_lock lock(worker.state->mutex);
        if (waitBounded)
            worker.state->finishedChanged.wait_for(lock, renderExportShutdownLimit, [&] { return worker.state->finished; });
        finished = worker.state->finished;
    }
    // A job that has not finished holds only shared state and its token, so it may end later
    // on its own; its completion then finds the controller gone.
    if (finished)
        worker.thread.join();
    else
        worker.thread.detach();
}

} // namespace nolk::desktop
