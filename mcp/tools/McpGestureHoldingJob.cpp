/*
 * Carries an undo gesture from the tool call that opens it to the background job that closes it.
 * The job object settles the gesture in one of three ways: startedResult leaves it to the
 * completion, refusedResult cancels it, and the destructor cancels it if neither was called. The
 * completion closes it through the service's callbacks, since the job object may be gone by then.
 */
#include "mcp/tools/McpGestureHoldingJob.h"

#include <utility>

namespace nolk::desktop
{

McpJobCompletion::McpJobCompletion(DesktopMcpService& serviceToUse, juce::String jobId)
    : service(&serviceToUse), id(std::move(jobId))
{
}

void McpJobCompletion::operator()(const juce::String& status, const juce::String& message) const
{
    auto* target = service.get();
    if (target == nullptr)
        return;

    const auto& callbacks = target->getCallbacks();
    if (status == "succeeded")
    {
        if (callbacks.finishProjectUndoGesture)
            callbacks.finishProjectUndoGesture();
    }
    else if (callbacks.cancelProjectUndoGesture)
    {
        callbacks.cancelProjectUndoGesture();
    }
    target->updateAsyncJob(id, status, message);
}

McpGestureHoldingJob::McpGestureHoldingJob(DesktopMcpService& serviceToUse,
                                           DesktopMcpService::StartedAsyncJob startedJob) noexcept
    : service(&serviceToUse), started(std::move(startedJob))
{
}

McpGestureHoldingJob McpGestureHoldingJob::begin(DesktopMcpService& service, const juce::String& stepName,
                                                 const juce::String& operation, const juce::String& target)
{
    return { service, service.beginAsyncJob(stepName, operation, target) };
}

// Marks the source as settled, so that its destructor does not cancel the gesture the new object
// now answers for.
McpGestureHoldingJob::McpGestureHoldingJob(McpGestureHoldingJob&& other) noexcept
    : service(other.service), started(other.started), settled(std::exchange(other.settled, true))
{
}

McpGestureHoldingJob::~McpGestureHoldingJob()
{
    if (settled)
        return;

    started.gesture.cancel();
    service->updateAsyncJob(started.jobId, "failed", notStartedMessage);
}

juce::var McpGestureHoldingJob::startedResult()
{
    settled = true;
    return service->asyncJobStartedResult(started.jobId);
}

juce::var McpGestureHoldingJob::refusedResult(const juce::String& status, const juce::String& message)
{
    // Keeps the destructor from cancelling the gesture again and overwriting the record with
    // "failed".
    settled = true;
    started.gesture.cancel();
    service->updateAsyncJob(started.jobId, status, message);
    return service->asyncJobResult(started.jobId);
}

} // namespace nolk::desktop
