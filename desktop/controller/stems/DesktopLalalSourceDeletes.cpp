/*
 * Runs remote deletes one after another on a worker thread while the message thread only queues
 * them. The first request starts a drain thread, which empties the queue and ends; a later request
 * starts a new one. Each result is posted back to the message thread, which lowers the pending
 * count and logs failures. Queue and flags sit in a block that owner and worker both hold, so a
 * worker caught in a network call can outlive the owner.
 */
#include "desktop/controller/stems/DesktopLalalSourceDeletes.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace nolk::desktop
{

struct DesktopLalalSourceDeletes::Shared
{
    struct Item
    {
        juce::String apiKey;
        juce::String sourceId;
    };

    std::mutex mutex;
    std::deque<Item> queue;
    // True from the moment a request decides to start a worker until that worker ends. It changes
    // only under the mutex, so there is one drain at most.
    bool draining = false;
    bool stopped = false;
    // Deletes queued or in flight whose result has not reached the message thread yet.
    int pending = 0;
};

DesktopLalalSourceDeletes::DesktopLalalSourceDeletes(Ports portsToUse)
    : ports(std::move(portsToUse)), shared(std::make_shared<Shared>())
{
    // Posting and logging have defaults; deleteSource has none and must be supplied.
    if (!ports.postToMessageThread)
        ports.postToMessageThread = [](std::function<void()> call) { juce::MessageManager::callAsync(std::move(call)); };
    if (!ports.log)
        ports.log = [](const juce::String& line) { juce::Logger::writeToLog(line); };
}

DesktopLalalSourceDeletes::~DesktopLalalSourceDeletes()
{
    bool draining = false;
    {
        // Stopping, emptying the queue and reading the drain flag happen under one lock, so the
        // worker cannot change state between them. If the flag is false, the worker is past its
        // last locked step and the join below is short.
        const std::lock_guard lock(shared->mutex);
        shared->stopped = true;
        shared->queue.clear();
        draining = shared->draining;
    }
    if (!drainThread.joinable())
        return;
    // A drain still inside a network call holds only the shared state; it ends on its own.
    if (draining)
        drainThread.detach();
    else
        drainThread.join();
}

void DesktopLalalSourceDeletes::deleteLalalSourceAfterSuccessfulImport(const juce::String& apiKey,
                                                                      const juce::String& sourceId)
{
    const auto id = sourceId.trim();
    if (id.isEmpty())
        return;
    bool startDrain = false;
    {
        const std::lock_guard lock(shared->mutex);
        shared->queue.push_back({ apiKey, id });
        ++shared->pending;
        // Of three quick requests the first starts the thread and the other two only queue. The
        // worker clears the flag under the same lock that showed it an empty queue, so no item is
        // left behind without a worker.
        startDrain = !shared->draining;
        shared->draining = true;
    }
    if (startDrain)
        startDrainThread();
}

void DesktopLalalSourceDeletes::startDrainThread()
{
    // The previous drain cleared its flag as its last step under the lock: it has finished.
    if (drainThread.joinable())
        drainThread.join();
    // The worker uses copies of the two ports, since the members may be gone by the time a network
    // call returns.
    auto deleteSource = ports.deleteSource;
    auto post = ports.postToMessageThread;
    drainThread = std::thread([state = shared, deleteSource, post, this] {
        for (;;)
        {
            Shared::Item item;
            {
                const std::lock_guard lock(state->mutex);
                if (state->stopped || state->queue.empty())
                {
                    state->draining = false;
                    return;
                }
                item = state->queue.front();
                state->queue.pop_front();
            }
            // Called without the lock, so new requests can be queued during the network call.
            const auto result = deleteSource(item.apiKey, item.sourceId);
            {
                const std::lock_guard lock(state->mutex);
                // The owner may have gone during the call; the result is then dropped.
                if (state->stopped)
                {
                    state->draining = false;
                    return;
                }
            }
            std::weak_ptr<Shared> alive = state;
            post([alive, result, this] {
                // A live block does not prove a live owner, because a worker may still hold it.
                // The stopped flag settles that.
                if (auto locked = alive.lock(); locked != nullptr && !locked->stopped)
                    finishLalalSourceDelete(result);
            });
        }
    });
}

void DesktopLalalSourceDeletes::finishLalalSourceDelete(const DeleteResult& result)
{
    {
        const std::lock_guard lock(shared->mutex);
        // Lowered for failures as well as successes, and never below zero.
        shared->pending = std::max(0, shared->pending - 1);
    }
    if (result.succeeded)
        return;
    juce::String line = "Nolk Studio LALAL.AI: remote source delete failed";
    if (result.message.isNotEmpty())
        line << " - " << result.message;
    ports.log(line);
}

int DesktopLalalSourceDeletes::pendingCount() const
{
    const std::lock_guard lock(shared->mutex);
    return shared->pending;
}

} // namespace nolk::desktop
