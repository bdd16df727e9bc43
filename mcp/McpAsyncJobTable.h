#pragma once

// The long edits an agent started and polls ("job-1", "job-2", ...). Ids are never reused and
// jobs never removed while the service lives. Message thread only.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace nolk::desktop
{

struct McpAsyncJob
{
    juce::String operation;
    juce::String target;
    juce::String status;
    juce::String message;
    std::int32_t startedGeneration = 0;
    std::int32_t finishedGeneration = 0; // 0 until the first update
    std::int64_t startedAtMs = 0;
    std::int64_t finishedAtMs = 0; // 0 until the first update
};

class McpAsyncJobTable
{
public:
    explicit McpAsyncJobTable(std::function<std::int32_t()> modelGeneration);

    // A new "running" job, message "Queued".
    juce::String create(const juce::String& operation, const juce::String& target);
    // Stamps the finish fields whatever the status; an unknown id changes nothing. A status
    // other than "running" also ends the job's hold on the project gesture.
    void update(const juce::String& id, const juce::String& status, const juce::String& message);
    // The job keeps the project undo gesture open until it ends; sequencer edits wait for it.
    void markHoldsProjectGesture(const juce::String& id);
    bool anyJobHoldsProjectGesture() const noexcept { return ! jobsHoldingProjectGesture.empty(); }
    // Throws ToolError "Unknown jobId".
    juce::var result(const juce::String& id) const;
    // The same with "ok" true: the immediate reply of a tool that has just started the job.
    juce::var startedResult(const juce::String& id) const;

private:
    std::function<std::int32_t()> modelGeneration;
    std::map<juce::String, McpAsyncJob> jobs;
    std::set<juce::String> jobsHoldingProjectGesture;
    std::int32_t nextJobNumber = 1;
};

} // namespace nolk::desktop
