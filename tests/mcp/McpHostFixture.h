#pragma once

#include "McpHttpExchange.h"
#include "host/HeadlessMcpHost.h"
#include "runtime/EngineSessionSequencer.h"
#include "mcp/McpJson.h"
#include "runtime/ProjectSession.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace nolk::mcp::test
{

// One tool call as the SDK client takes it.
inline juce::var sdkToolCall(const juce::String& name, const juce::var& arguments)
{
    return json::object({ { "name", name }, { "arguments", arguments } });
}

// A running headless host on this (the message) thread, with a raw HTTP exchange to it.
class McpHostFixture : public ::testing::Test
{
protected:
    explicit McpHostFixture(desktop::DesktopMcpService::ToolRegistration extraTools = {},
                            HeadlessMcpHost::CallbackOverrides overrides = {})
        : host(std::move(extraTools), std::move(overrides))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host.service().start());
        exchange = std::make_unique<McpHttpExchange>(host.service().port(), host.service().token());
    }

    std::uint32_t generation() { return host.session().getModelGeneration(); }
    double tempo() { return host.sequencer().getSequencerTempoBpm(); }

    // A POST answered while this thread runs the posted tool calls.
    McpHttpReply postDispatching(const std::string& body, httplib::Headers headers = {})
    {
        return whileDispatching([&] { return exchange->post(body, headers); });
    }

    // The results of the calls, one per call, made by one run of the SDK's own client (which
    // the test has prepared in sdkClientWork).
    juce::Array<juce::var> callWithSdkClient(const juce::Array<juce::var>& calls)
    {
        const auto run = whileDispatching([&] {
            return nolk::test::runMcpSdkClientCalls(sdkClientWork, config.discoveryFile(), juce::var(calls));
        });
        EXPECT_EQ(run.exitCode, 0) << json::toOneLineText(run.report);
        const auto* results = run.report["results"].getArray();
        return results != nullptr ? *results : juce::Array<juce::var>();
    }

    const juce::File sdkClientWork { NOLK_MCP_SDK_CLIENT_WORK };
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
    std::unique_ptr<McpHttpExchange> exchange;
};

} // namespace nolk::mcp::test
