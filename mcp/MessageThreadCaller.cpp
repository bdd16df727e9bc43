#include "mcp/MessageThreadCaller.h"

#include "mcp/ToolError.h"
#include "mcp/TransportAbort.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace nolk::mcp
{
namespace
{
const char* const shuttingDownMessage = "Nolk Studio MCP server is shutting down";

struct WaitingCount
{
    explicit WaitingCount(std::atomic<int>& countToUse) : count(countToUse) { ++count; }
    ~WaitingCount() { --count; }
    std::atomic<int>& count;
};
} // namespace

struct MessageThreadCaller::PendingCall
{
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    bool failed = false;
    // The handler threw something that is neither a refusal nor a standard exception.
    bool brokeDown = false;
    // Set by the worker when it stops waiting; a handler not yet begun then never runs.
    bool abandoned = false;
    bool started = false;
    juce::var result;
    juce::String error;
};

MessageThreadCaller::MessageThreadCaller(int waitLimitMillisecondsToUse) : waitLimitMilliseconds(waitLimitMillisecondsToUse) {}

void MessageThreadCaller::open()
{
    alive->exchange(true);
    stopping.exchange(false);
}

void MessageThreadCaller::shutDown()
{
    alive->exchange(false);
    stopping.exchange(true);

    std::vector<std::weak_ptr<PendingCall>> calls;
    {
        const std::lock_guard lock(waitingCallsMutex);
        calls.swap(waitingCallsToWake);
    }
    for (const auto& weak : calls)
        if (const auto call = weak.lock())
        {
            // Under its lock, so that a worker about to wait sees the stop or hears this.
            { const std::lock_guard lock(call->mutex); }
            call->condition.notify_all();
        }
}

void MessageThreadCaller::rememberWaitingCall(const std::shared_ptr<PendingCall>& call)
{
    const std::lock_guard lock(waitingCallsMutex);
    std::erase_if(waitingCallsToWake, [](const auto& weak) { return weak.expired(); });
    waitingCallsToWake.push_back(call);
}

juce::var MessageThreadCaller::invoke(const ToolHandler& handler, const juce::var& arguments)
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && manager->isThisTheMessageThread())
        return handler(arguments);

    if (const auto* staged = handler.target<StagedToolHandler>())
        return invokeStaged(*staged, arguments);

    return invokeOnMessageThread(handler, arguments);
}

juce::var MessageThreadCaller::invokeStaged(const StagedToolHandler& staged, const juce::var& arguments)
{
    // Shared with the posted part, which may outlive this wait after a stop.
    auto stage = std::make_shared<ToolWorkerStage>();
    invokeOnMessageThread(
        [prepare = staged.prepare, stage](const juce::var& callArguments) {
            *stage = prepare(callArguments);
            return juce::var();
        },
        arguments);

    // The stop reaches the stage between its blocks, and a stage that fails once it came ended
    // because of it, leaving nothing behind: the answer says so. Otherwise, as on the message
    // thread, a refusal stays one and another exception says what failed.
    const ToolStageStop stopRequested = [this] { return stopping.load(); };
    try
    {
        return (*stage)(stopRequested);
    }
    catch (const ToolError&)
    {
        if (stopRequested())
            throw ToolError(stageStoppedMessage);
        throw;
    }
    catch (const std::exception& failure)
    {
        if (stopRequested())
            throw ToolError(stageStoppedMessage);
        throw ToolError("Tool failed: " + std::string(failure.what()));
    }
    catch (...)
    {
        throw TransportAbort { "Internal error: the tool failed unexpectedly" };
    }
}

juce::var MessageThreadCaller::invokeOnMessageThread(const ToolHandler& handler, const juce::var& arguments)
{
    auto call = std::make_shared<PendingCall>();

    const bool posted = turns.post([call, liveness = alive, handler, arguments] {
        bool run = false;
        {
            const std::lock_guard lock(call->mutex);
            run = liveness->load() && ! call->abandoned;
            call->started = run;
        }

        juce::var result;
        bool failed = false;
        bool brokeDown = false;
        juce::String error;

        if (! run)
        {
            failed = true;
            error = shuttingDownMessage;
        }
        else
        {
            try
            {
                result = handler(arguments);
            }
            catch (const ToolError& refusal)
            {
                failed = true;
                error = juce::String::fromUTF8(refusal.what());
            }
            catch (const std::exception& failure)
            {
                failed = true;
                error = "Tool failed: " + juce::String::fromUTF8(failure.what());
            }
            catch (...)
            {
                // Nothing may leave this message into the message loop, and the worker waits.
                brokeDown = true;
            }
        }

        {
            const std::lock_guard lock(call->mutex);
            call->result = std::move(result);
            call->failed = failed;
            call->brokeDown = brokeDown;
            call->error = std::move(error);
            call->done = true;
        }
        call->condition.notify_all();
    });

    if (! posted)
        throw TransportAbort { "Could not reach the Nolk Studio message thread" };

    rememberWaitingCall(call);
    const WaitingCount count(waiting);
    const auto began = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(waitLimitMilliseconds);
    std::unique_lock lock(call->mutex);

    while (! call->done)
    {
        // A handler that has begun makes its edit whatever this worker does; giving up now would
        // tell a retrying agent that nothing happened.
        if (stopping.load())
        {
            call->abandoned = true;
            throw TransportAbort { call->started ? stillRunningMessage : shuttingDownMessage };
        }

        if (! call->started && std::chrono::steady_clock::now() - began >= limit)
        {
            call->abandoned = true;
            throw TransportAbort { "Timed out waiting for the Nolk Studio message thread" };
        }

        call->condition.wait_for(lock, std::chrono::milliseconds(50));
    }

    if (call->brokeDown)
        throw TransportAbort { "Internal error: the tool failed unexpectedly" };

    if (call->failed)
        throw ToolError(call->error.toStdString());

    return call->result;
}

} // namespace nolk::mcp
