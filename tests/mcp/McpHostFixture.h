#pragma once

#include "McpHttpExchange.h"
#include "host/HeadlessMcpHost.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace nolk::mcp::test
{

// A running headless host on this (the message) thread, with a raw HTTP exchange to it.
class McpHostFixture : public ::testing::Test
{
protected:
    explicit McpHostFixture(desktop::DesktopMcpService::ToolRegistration extraTools = {})
        : host(std::move(extraTools))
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

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
    std::unique_ptr<McpHttpExchange> exchange;
};

} // namespace nolk::mcp::test
