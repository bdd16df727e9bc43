#pragma once

#include "platform/JoiningThreadPool.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace nolk::runtime
{

// The session's one worker thread, running its jobs one at a time in submission order, and the
// liveness flag its completions check before they touch the session on the message thread.
class SessionJobQueue
{
public:
    SessionJobQueue();
    // Shuts down (see shutDown).
    ~SessionJobQueue();

    SessionJobQueue(const SessionJobQueue&) = delete;
    SessionJobQueue& operator=(const SessionJobQueue&) = delete;

    void add(std::unique_ptr<juce::ThreadPoolJob> job);
    // Removes queued jobs, asks running ones to stop and waits until they have returned. Never
    // kills a thread.
    void drain();
    // Clears the liveness flag, then drains. Jobs may still be added and run afterwards, but
    // no completion checking the flag acts any more.
    void shutDown();
    // Locks to a true flag only until shutDown.
    std::weak_ptr<std::atomic<bool>> livenessFlag() const { return alive; }

private:
    std::shared_ptr<std::atomic<bool>> alive;
    platform::JoiningThreadPool pool { 1, "Nolk Studio session job" };
};

} // namespace nolk::runtime
