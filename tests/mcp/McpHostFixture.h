#pragma once

#include "McpHttpExchange.h"
#include "host/HeadlessMcpHost.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace nolk::mcp::test
{

// Points XDG_CONFIG_HOME at a folder of its own for its lifetime, so the discovery file of
// a test lands there.
class ScopedConfigFolder
{
public:
    ScopedConfigFolder() : folder(temporary.file("config"))
    {
        if (const char* value = std::getenv("XDG_CONFIG_HOME"))
            saved = value;
        ::setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigFolder()
    {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    juce::File discoveryFile() const { return folder.getChildFile("Nolk Studio").getChildFile("mcp-server.json"); }

private:
    nolk::test::TemporaryFolder temporary;
    juce::File folder;
    std::optional<std::string> saved;
};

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
    ScopedConfigFolder config;
    HeadlessMcpHost host;
    std::unique_ptr<McpHttpExchange> exchange;
};

} // namespace nolk::mcp::test
