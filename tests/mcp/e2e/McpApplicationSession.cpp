/*
 * Prepares the application's home and the SDK client's work folder on construction, then turns
 * each tool call into a run of the SDK client against the discovery file. The constructor only
 * records what went wrong, so problem() is to be checked before start(), and start() must have
 * returned true before a tool is called. Single calls report failures to the running test, while
 * polling treats them as "not yet".
 */
#include "McpApplicationSession.h"

#include "mcp/McpJson.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpSdkClient.h"

#include <gtest/gtest.h>

namespace nolk::test
{
using namespace std::chrono_literals;

// discoveryFile is built from application's home, so application must stay declared before it in
// the class.
McpApplicationSession::McpApplicationSession(std::vector<std::string> environment)
    : application({ "1280x720x24", true, 128, std::move(environment) }),
      discoveryFile(application.home().getChildFile(".config/Nolk Studio/mcp-server.json")),
      sdkClientWork(NOLK_MCP_SDK_CLIENT_WORK)
{
    // The first problem is kept: each later step runs only while the text is still empty.
    setUpProblem = application.problem();
    if (setUpProblem.empty())
        setUpProblem = prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), sdkClientWork);
    if (setUpProblem.empty() && ! seedApplicationSetting(application.home(), "mcpServerEnabled", "1"))
        setUpProblem = "could not switch the MCP server on";
}

std::string McpApplicationSession::problem() const
{
    return setUpProblem;
}

bool McpApplicationSession::start()
{
    // An application that fails to start returns false at once, without the 60 s wait.
    return application.start() && waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s);
}

juce::var McpApplicationSession::call(const juce::String& tool, const juce::var& arguments)
{
    const auto run = runMcpSdkClientCalls(
        sdkClientWork, discoveryFile,
        juce::Array<juce::var> { mcp::json::object({ { "name", tool }, { "arguments", arguments } }) });
    // One call goes in, so any other number of results counts as a failed run.
    if (run.exitCode != 0 || run.report["results"].size() != 1)
    {
        ADD_FAILURE() << tool << ": the SDK client failed: " << juce::JSON::toString(run.report, true);
        return {};
    }
    return run.report["results"][0];
}

juce::var McpApplicationSession::succeed(const juce::String& tool, const juce::var& arguments)
{
    const auto result = call(tool, arguments);
    // A void result has already failed the test in call(); this adds a second failure.
    if (result.isVoid() || static_cast<bool>(result["isError"]) || static_cast<bool>(result["thrown"]))
    {
        ADD_FAILURE() << tool << " failed: " << juce::JSON::toString(result, true);
        return juce::var(new juce::DynamicObject());
    }
    return result["structuredContent"];
}

bool McpApplicationSession::pollUntil(const juce::String& tool, const std::function<bool(const juce::var&)>& holds,
                                      std::chrono::milliseconds limit)
{
    return pollUntil(tool, juce::var(new juce::DynamicObject()), holds, limit);
}

bool McpApplicationSession::pollUntil(const juce::String& tool, const juce::var& arguments,
                                      const std::function<bool(const juce::var&)>& holds,
                                      std::chrono::milliseconds limit)
{
    return waitUntil(
        [&] {
            // Runs the client directly because call() would record a test failure for every early
            // attempt.
            const auto run = runMcpSdkClientCalls(
                sdkClientWork, discoveryFile,
                juce::Array<juce::var> { mcp::json::object({ { "name", tool }, { "arguments", arguments } }) });
            const auto& result = run.report["results"][0];
            return run.exitCode == 0 && ! static_cast<bool>(result["isError"]) && holds(result["structuredContent"]);
        },
        limit);
}

} // namespace nolk::test
