#pragma once

// The real application as an MCP agent meets it: a fresh home with the MCP server switched on,
// the application started under a virtual display (with a JACK dummy device), and tool calls
// made by the MCP SDK's own client, found through the discovery file the server writes.
#include "tests/desktop/ApplicationUnderTest.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <vector>

namespace nolk::test
{

class McpApplicationSession
{
public:
    // `environment` adds entries ("NAME=value") to the application's environment.
    explicit McpApplicationSession(std::vector<std::string> environment = {});

    // Empty when the application, the display or the SDK client could not be had.
    std::string problem() const;

    ApplicationUnderTest& app() noexcept { return application; }

    // Starts the application and waits for its server's discovery file.
    bool start();

    // One call through the SDK client: {"name", "isError", "structuredContent", "textParsed"},
    // or {"thrown": true, ...} for a protocol error; void when the client did not run.
    juce::var call(const juce::String& tool, const juce::var& arguments = juce::var(new juce::DynamicObject()));

    // The structured content of a call that must succeed (an empty object, with a test failure,
    // otherwise).
    juce::var succeed(const juce::String& tool, const juce::var& arguments = juce::var(new juce::DynamicObject()));

    // Repeats `tool` until `holds` accepts its structured content or `limit` passes.
    bool pollUntil(const juce::String& tool, const std::function<bool(const juce::var&)>& holds,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The same for a tool that needs arguments.
    bool pollUntil(const juce::String& tool, const juce::var& arguments,
                   const std::function<bool(const juce::var&)>& holds,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    ApplicationUnderTest application;
    juce::File discoveryFile;
    juce::File sdkClientWork;
    std::string setUpProblem;
};

} // namespace nolk::test
