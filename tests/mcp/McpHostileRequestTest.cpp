// Hostile request bodies through the whole request path, as the server hands them to the routes:
// each gets a well-formed JSON-RPC answer, and the address and undefined-behaviour checkers of
// the sanitizer build watch every byte read on the way.
#include "McpHttpExchange.h"
#include "mcp/McpHttpRoutes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
std::string repeated(const std::string& text, int count)
{
    std::string result;
    result.reserve(text.size() * static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        result += text;
    return result;
}

TEST(McpHostileRequestTest, EveryHostileBodyGetsAWellFormedAnswer)
{
    ToolRegistry registry;
    registry.push_back({ "echo", "Echo", "Returns its arguments.", {}, true, [](const juce::var& arguments) { return arguments; } });
    ServerOptions options;
    options.token = "t0k3n";
    McpHttpRoutes routes(registry, options);
    routes.setListeningPort(routedPort);
    const std::string callPrefix = R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "echo", "arguments": )";

    const std::vector<std::string> bodies {
        // A stray continuation byte, then brackets past any nesting limit.
        "{\"id\xA2: " + std::string(1000000, '[') + "\"",
        "{\"id\xA2\": " + std::string(20000, '[') + std::string(20000, ']') + "}",
        // Exponents that overflow an int, and numbers cut short.
        callPrefix + "{\"n\": 1e9999999999}}}",
        callPrefix + "{\"n\": -1E-99999999999999999999}}}",
        "[-", "{\"a\":-", "[1e", "[0.", "[-0", "[1e+", "-",
        // Texts that end inside a multi-byte character, an escape or a string.
        "[\"\xF0", "[\"\xF0\x9F", "[\"\\", "[\"\\u", "[\"\\u12", "[\"\\ud83d\\u", "\xF0", "\xC3",
        callPrefix + "\"\xED\xA0\x80 lone surrogate, \xFF\xFE bytes\"}}",
        callPrefix + "\"\\ud800 alone\"}}",
        // NUL bytes and control characters.
        std::string("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}\0garbage", 53),
        std::string("[\0]", 3),
        callPrefix + "\"\x01\x02\x1f\"}}",
        // Deep but closed, and wide.
        callPrefix + std::string(60, '[') + std::string(60, ']') + "}}",
        "[" + repeated("{\"a\": [1, 2, {\"b\": null}]}, ", 20000) + "0]",
        repeated("[", 63) + repeated("]", 63),
    };

    for (const auto& body : bodies)
    {
        SCOPED_TRACE(body.substr(0, 80));
        const auto reply = replyOf(routes.answer(routedRequest("POST", body, "t0k3n")));
        ASSERT_TRUE(reply.status == 200 || reply.status == 202 || reply.status == 400) << reply.status;
        if (reply.status == 202)
            continue;
        // One answer, or one per message of a batch.
        const auto* answers = reply.json.getArray();
        const juce::Array<juce::var> single { reply.json };
        for (const auto& answer : answers != nullptr ? *answers : single)
        {
            ASSERT_NE(answer.getDynamicObject(), nullptr) << reply.body.substr(0, 200);
            EXPECT_EQ(answer["jsonrpc"].toString(), "2.0");
            EXPECT_TRUE(answer.getDynamicObject()->hasProperty("id"));
        }
    }
}
} // namespace
} // namespace nolk::mcp::test
