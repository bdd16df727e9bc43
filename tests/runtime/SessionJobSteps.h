#pragma once

#include "runtime/ProjectSession.h"
#include "tests/support/MessageLoop.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace nolk::runtime::test
{

using nolk::test::dispatchPendingMessages;

// Steps the message loop until `done` (a failure guard bounds it, not a timing).
inline void dispatchMessagesUntil(const std::function<bool()>& done)
{
    nolk::test::dispatchMessagesUntil(done, std::chrono::seconds(20));
}

// Holds the session's one worker until released, so that what is queued behind it waits.
class WorkerBlocker final : public juce::ThreadPoolJob
{
public:
    explicit WorkerBlocker(juce::WaitableEvent& releaseToUse) : juce::ThreadPoolJob("Blocker"), release(releaseToUse) {}

    JobStatus runJob() override
    {
        entered.signal();
        release.wait(20000);
        return jobHasFinished;
    }

    juce::WaitableEvent entered { true };

private:
    juce::WaitableEvent& release;
};

// Returns once the worker has run everything queued so far (their hand-backs are posted, not
// yet run unless `dispatchWhileWaiting`). The worker runs jobs one at a time in order, so a
// marker behind them tells.
inline bool runQueuedSessionJobs(ProjectSession& session, bool dispatchWhileWaiting = false)
{
    struct Marker final : juce::ThreadPoolJob
    {
        explicit Marker(juce::WaitableEvent& e) : juce::ThreadPoolJob("Marker"), event(e) {}
        JobStatus runJob() override
        {
            event.signal();
            return jobHasFinished;
        }
        juce::WaitableEvent& event;
    };
    juce::WaitableEvent done;
    session.addJob(std::make_unique<Marker>(done));
    if (! dispatchWhileWaiting)
        return done.wait(20000);

    bool signalled = false;
    dispatchMessagesUntil([&] { return signalled || (signalled = done.wait(0)); });
    return signalled;
}

// The worker has run everything queued so far and its hand-backs have run too.
inline void finishQueuedSessionJobs(ProjectSession& session)
{
    runQueuedSessionJobs(session, true);
    dispatchPendingMessages();
}

} // namespace nolk::runtime::test
