#pragma once

// The newest 80 answered tool calls, for support bundles. Written from the HTTP worker threads
// and read on the message thread: every access holds the lock, only while appending (with the
// entry's time text) or copying.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>

namespace nolk::desktop
{

struct McpRecentToolCall
{
    juce::String toolName;
    juce::String completedAt; // local time, ISO 8601 with milliseconds and the UTC offset
    bool succeeded = false;
    juce::String errorMessage;
    std::int64_t durationMs = 0;
};

class McpToolCallHistory
{
public:
    static constexpr std::size_t capacity = 80;

    void record(const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                std::int64_t durationMs);
    // {"schemaVersion": 1, "entriesNewestLast": [...]}
    juce::var toVar() const;

private:
    mutable juce::CriticalSection lock;
    std::deque<McpRecentToolCall> calls;
};

} // namespace nolk::desktop
