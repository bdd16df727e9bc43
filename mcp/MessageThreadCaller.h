#pragma once

#include "mcp/ToolDefinition.h"
#include "platform/MessageThreadTurnQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nolk::mcp
{

// Runs tool handlers on the message thread for the HTTP worker threads and waits for them,
// in 50 ms slices. Calls take their turns with the window: between any two handlers the message
// thread serves the window's input, timers and paints, however many calls wait; the handlers
// run one at a time in the order the calls came. Until its handler begins, a call is given up
// when the server stops or the wait limit passes, and then never runs, so an agent that was
// told its call failed cannot find the edit made after all. Once the handler has begun, the
// worker waits for its result however long it takes; only a stop that comes while it runs
// (from inside the handler, since a stop runs on the message thread too) releases the worker,
// with an answer that says the outcome is unknown. A staged tool's worker stage is asked to
// stop by the stop and ends within a block of its work, answered as stopped.
class MessageThreadCaller
{
public:
    explicit MessageThreadCaller(int waitLimitMilliseconds);

    // A start: posted calls run again.
    void open();
    // A stop: calls still queued will not run their handlers, waiting workers give up, and
    // running worker stages stop.
    void shutDown();

    // The handler's result. Throws ToolError for a refusal (or a handler's standard exception,
    // as "Tool failed: ..."), TransportAbort when the call could not be delivered or awaited, or
    // when the handler threw anything else. A StagedToolHandler's worker stage runs on the
    // calling thread once its first part has returned on the message thread; when the stop ends
    // it, the call is refused with stageStoppedMessage.
    juce::var invoke(const ToolHandler& handler, const juce::var& arguments);

    // Workers waiting for the message thread now.
    int waitingCalls() const noexcept { return waiting.load(); }

    // The abort of a call whose handler was running when the server stopped.
    static constexpr const char* stillRunningMessage =
        "Nolk Studio MCP server is shutting down while the tool call still runs; its result is unknown";
    // The refusal (a tool result with isError) of a call whose worker stage the stop ended.
    static constexpr const char* stageStoppedMessage =
        "Nolk Studio MCP server is shutting down: the tool call was stopped and left nothing behind";

private:
    struct PendingCall;

    juce::var invokeOnMessageThread(const ToolHandler& handler, const juce::var& arguments);
    juce::var invokeStaged(const StagedToolHandler& staged, const juce::var& arguments);

    // The calls workers wait for, so that a stop wakes them at once.
    void rememberWaitingCall(const std::shared_ptr<PendingCall>& call);

    platform::MessageThreadTurnQueue turns;
    std::mutex waitingCallsMutex;
    std::vector<std::weak_ptr<PendingCall>> waitingCallsToWake;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> stopping { false };
    std::atomic<int> waiting { 0 };
    int waitLimitMilliseconds;
};

} // namespace nolk::mcp
