#include "mcp/McpToolCallHistory.h"

#include "mcp/McpJson.h"

#include <vector>

namespace nolk::desktop
{

void McpToolCallHistory::record(const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                                std::int64_t durationMs)
{
    const auto now = juce::Time::getCurrentTime();

    const juce::ScopedLock held(lock);
    // The local time goes through the C library's time-zone state (mktime), which it guards
    // with a lock of its own that the race checker cannot see; workers format it one at a time.
    calls.push_back({ toolName, now.toISO8601(true), succeeded, errorMessage, durationMs });

    while (calls.size() > capacity)
        calls.pop_front();
}

juce::var McpToolCallHistory::toVar() const
{
    std::vector<McpRecentToolCall> copied;
    {
        const juce::ScopedLock held(lock);
        copied.assign(calls.begin(), calls.end());
    }

    juce::Array<juce::var> entries;
    entries.ensureStorageAllocated(static_cast<int>(copied.size()));

    for (const auto& call : copied)
        entries.add(mcp::json::object({ { "toolName", call.toolName },
                                        { "completedAt", call.completedAt },
                                        { "succeeded", call.succeeded },
                                        { "errorMessage", call.errorMessage },
                                        { "durationMs", static_cast<juce::int64>(call.durationMs) } }));

    return mcp::json::object({ { "schemaVersion", 1 }, { "entriesNewestLast", juce::var(std::move(entries)) } });
}

} // namespace nolk::desktop
