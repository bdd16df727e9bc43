/*
 * Keeps one record for each long edit, from create through any number of updates, and renders it
 * as JSON for polling. The generation callback is read at creation, at each update and at each
 * poll, so a reply shows whether the model has moved on since the job started. A separate set
 * holds the ids that keep the project gesture open.
 */
#include "mcp/McpAsyncJobTable.h"

#include "mcp/McpJson.h"
#include "mcp/ToolError.h"

namespace nolk::desktop
{

McpAsyncJobTable::McpAsyncJobTable(std::function<std::int32_t()> generation) : modelGeneration(std::move(generation))
{
}

juce::String McpAsyncJobTable::create(const juce::String& operation, const juce::String& target)
{
    const auto id = "job-" + juce::String(nextJobNumber++);
    // The values follow the member order of McpAsyncJob. The final 0 marks a job without updates,
    // which result() relies on.
    jobs[id] = { operation, target, "running", "Queued", modelGeneration(), 0, juce::Time::currentTimeMillis(), 0 };
    return id;
}

void McpAsyncJobTable::update(const juce::String& id, const juce::String& status, const juce::String& message)
{
    const auto found = jobs.find(id);

    if (found == jobs.end())
        return;

    if (status != "running")
        jobsHoldingProjectGesture.erase(id);

    auto& job = found->second;
    job.status = status;
    job.message = message;
    job.finishedGeneration = modelGeneration();
    job.finishedAtMs = juce::Time::currentTimeMillis();
}

void McpAsyncJobTable::markHoldsProjectGesture(const juce::String& id)
{
    // An unknown id must not enter the set: update() returns early for it, so the hold would never
    // end.
    if (jobs.count(id) > 0)
        jobsHoldingProjectGesture.insert(id);
}

juce::var McpAsyncJobTable::result(const juce::String& id) const
{
    const auto found = jobs.find(id);

    if (found == jobs.end())
        throw mcp::ToolError("Unknown jobId");

    const auto& job = found->second;
    // Any status other than "running" or "succeeded" gives "ok" false.
    auto result = mcp::json::object({ { "ok", job.status == "running" || job.status == "succeeded" },
                                      { "jobId", id },
                                      { "operation", job.operation },
                                      { "target", job.target },
                                      { "status", job.status },
                                      { "message", job.message },
                                      { "startedGeneration", job.startedGeneration },
                                      { "modelGeneration", modelGeneration() },
                                      { "startedAtMs", static_cast<juce::int64>(job.startedAtMs) } });

    // A job that is still running shows these fields too once it has been updated.
    if (job.finishedAtMs > 0)
    {
        result.getDynamicObject()->setProperty("finishedGeneration", job.finishedGeneration);
        result.getDynamicObject()->setProperty("finishedAtMs", static_cast<juce::int64>(job.finishedAtMs));
    }

    return result;
}

juce::var McpAsyncJobTable::startedResult(const juce::String& id) const
{
    auto started = result(id);
    // The reply is built anew on each call, so this changes neither the job nor its "status", even
    // if the job has already failed.
    started.getDynamicObject()->setProperty("ok", true);
    return started;
}

} // namespace nolk::desktop
