#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::mcp
{

// A tool body: runs on the message thread with the call's arguments object and returns the
// result value; it may throw ToolError.
using ToolHandler = std::function<juce::var(const juce::var& arguments)>;

// Asked by a worker stage between the blocks of its work, on its own thread: true once the
// server stops.
using ToolStageStop = std::function<bool()>;

// The part of a tool call that needs nothing of the model (a render, a file conversion): it
// runs on the worker that waits for the call, so the message thread is free meanwhile, and
// returns the result; it may throw ToolError. When the stop request says so, it ends early with
// an exception and leaves nothing of what it made (files, folders).
using ToolWorkerStage = std::function<juce::var(const ToolStageStop& stopRequested)>;

// The stage run to its end, with no stop request: where no server waits for it.
inline juce::var runWithoutStop(const ToolWorkerStage& stage)
{
    return stage([] { return false; });
}

// A tool body in two parts, stored as its ToolHandler: `prepare` runs on the message thread,
// reads what the call needs and returns the stage that finishes it. Called as a handler, it runs
// both parts on the calling thread, never stopped; the message-thread caller recognises it and
// runs the stage on the waiting worker, stopped by the server's stop.
struct StagedToolHandler
{
    std::function<ToolWorkerStage(const juce::var& arguments)> prepare;

    juce::var operator()(const juce::var& arguments) const { return runWithoutStop(prepare(arguments)); }
};

struct ToolDefinition
{
    juce::String name;
    juce::String title;
    juce::String description;
    juce::var inputSchema;
    bool readOnly = false;
    ToolHandler handler;
};

} // namespace nolk::mcp
