/*
 * Numbers each detection request and lets a result through only while its number is still the
 * newest. The counter and the alive flag sit in a shared block that jobs and queued callbacks hold
 * by shared_ptr, so they can check them even after the worker has been destroyed.
 */
#include "ui/padeditor/ChopDetectWorker.h"

#include <juce_events/juce_events.h>

namespace nolk::ui
{

ChopDetectWorker::ChopDetectWorker(Executor executorToUse) : executor(std::move(executorToUse))
{
}

ChopDetectWorker::~ChopDetectWorker()
{
    shared->alive.store(false);
    shared->latest.fetch_add(1);
    if (pool != nullptr)
        pool->removeAllJobs(true, 10000);
}

void ChopDetectWorker::cancel()
{
    shared->latest.fetch_add(1);
}

void ChopDetectWorker::request(juce::File file, int sensitivity, long long sampleLength, Completion onMessageThread)
{
    if (! executor)
    {
        // The thread starts with the first detection: most editors never detect.
        pool = std::make_unique<platform::JoiningThreadPool>(1, "Nolk Studio chop detect");
        executor = [this](std::function<void()> job) { pool->addJob(std::move(job)); };
    }
    // fetch_add returns the old count, so adding 1 gives this request's own number and outdates
    // the ones before it.
    const auto serial = shared->latest.fetch_add(1) + 1;
    auto state = shared;
    executor([state, serial, file = std::move(file), sensitivity, sampleLength,
              done = std::move(onMessageThread)]() mutable {
        const auto superseded = [&state, serial] { return state->latest.load() != serial; };
        auto result = detectChopCuePoints(file, sensitivity, sampleLength, superseded);
        if (result.outcome == ChopDetectOutcome::stopped || superseded())
            return;
        juce::MessageManager::callAsync([state, serial, result, done = std::move(done)] {
            // Checked again because a cancel, a newer request or the destructor may have come
            // while the callback waited in the message queue.
            if (state->alive.load() && state->latest.load() == serial && done)
                done(result);
        });
    });
}

} // namespace nolk::ui
