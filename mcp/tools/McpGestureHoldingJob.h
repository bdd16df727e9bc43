#pragma once

// A tool edit that runs as a background job under one project undo gesture. The tool opens the
// gesture and the job record together, hands the work's completion a `McpJobCompletion`, and
// answers either the started record (the gesture stays with the job) or, when the work was
// refused at once, the finished record (the gesture is dropped). The completion closes the
// gesture on the message thread: a success becomes one undo step, anything else none. While
// a job holds the gesture every other edit tool is refused by `beginProjectEdit` and
// `beginSequencerEdit`, so nothing an agent does in the meantime hides in the job's step.
#include "mcp/DesktopMcpService.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// What a job's completion carries back: only a weak reference to the service and the job id,
// so it is safe to deliver after the service is gone, when it does nothing.
class McpJobCompletion
{
public:
    McpJobCompletion(DesktopMcpService& service, juce::String jobId);

    // Message thread. "succeeded" finishes the gesture into the job's undo step; any other
    // status drops it without restoring anything. Then the record takes the status and message,
    // so its finishedGeneration already counts the edit. Unset close hooks are skipped.
    void operator()(const juce::String& status, const juce::String& message) const;

    const juce::String& jobId() const noexcept { return id; }

private:
    juce::WeakReference<DesktopMcpService> service;
    juce::String id;
};

class McpGestureHoldingJob
{
public:
    // Opens the project gesture named `stepName`, then creates the "running" record that holds
    // it. Throws ToolError "Could not start undo gesture; another edit may be active" before any
    // job exists (no job id is used up).
    static McpGestureHoldingJob begin(DesktopMcpService& service, const juce::String& stepName,
                                      const juce::String& operation, const juce::String& target);

    McpGestureHoldingJob(McpGestureHoldingJob&& other) noexcept;
    McpGestureHoldingJob& operator=(McpGestureHoldingJob&&) = delete;
    McpGestureHoldingJob(const McpGestureHoldingJob&) = delete;
    McpGestureHoldingJob& operator=(const McpGestureHoldingJob&) = delete;
    // A job that was neither started nor refused (its request threw) must not hold the gesture
    // for good: the gesture is dropped and the record reads "failed".
    ~McpGestureHoldingJob();

    const juce::String& jobId() const noexcept { return started.jobId; }
    McpJobCompletion completion() const { return { *service, started.jobId }; }

    // The work was queued: the gesture now belongs to the completion. Answers the started record.
    juce::var startedResult();
    // The work was refused or had nothing to do: drops the gesture without restoring, writes
    // the record and answers it ("ok" follows the status).
    juce::var refusedResult(const juce::String& status, const juce::String& message);

    static constexpr const char* notStartedMessage = "The job could not be started";

private:
    McpGestureHoldingJob(DesktopMcpService& service, DesktopMcpService::StartedAsyncJob started) noexcept;

    DesktopMcpService* service;
    DesktopMcpService::StartedAsyncJob started;
    bool settled = false;
};

} // namespace nolk::desktop
