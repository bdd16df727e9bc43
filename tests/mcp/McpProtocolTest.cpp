// The endpoint's JSON-RPC answers over a real socket, against the headless host.
#include "McpHostFixture.h"
#include "tests/support/McpCatalogueGolden.h"
#include "mcp/McpJson.h"
#include "sequencer/BoundedJsonParser.h"
#include "tests/support/StrictJsonCheck.h"

#include <cmath>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Adds tools that end in ways an ordinary tool does not: a standard exception, a throw of another
// type and a refusal returned as a value, plus a second tool under a name already taken. The
// registry callback runs while the host is set up, and the tools it adds are listed after the
// host's own.
class McpProtocolTest : public McpHostFixture
{
protected:
    McpProtocolTest()
        : McpHostFixture([](ToolRegistry& registry) {
              registry.push_back({ "test_throws", "Throws", "Fails with a plain exception.", {}, false,
                                   [](const juce::var&) -> juce::var { throw std::runtime_error("disk on fire"); } });
              // The name is taken on purpose. Both entries show up in the tool list, but a call
              // must reach the first, so the answer "second" must never be seen.
              registry.push_back({ "test_echo", "Second echo", "Shadowed by the first of its name.", {}, true,
                                   [](const juce::var&) { return juce::var("second"); } });
              registry.push_back({ "test_says_no", "Says no", "Refuses in its answer.", {}, false,
                                   [](const juce::var&) {
                                       // The handler returns normally here; it is the false "ok"
                                       // in the value that must turn the answer into an error.
                                       return json::object({ { "ok", false }, { "error", "No such project" } });
                                   } });
              // An int is not derived from std::exception, so a handler catching only that type
              // would let it pass. It is answered with a JSON-RPC error and not with a tool
              // result.
              registry.push_back({ "test_throws_other", "Throws other", "Throws what is no exception.", {}, false,
                                   [](const juce::var&) -> juce::var { throw 42; } });
          })
    {
    }
};

// Checked on errors and successes alike. Without an Access-Control-Allow-Origin header a browser
// does not let a page from another origin read the reply, and without a session id a client has
// none to send back.
void expectJsonReplyHeaders(const McpHttpReply& reply)
{
    EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(reply.hasHeader("Access-Control-Allow-Origin"));
    EXPECT_FALSE(reply.hasHeader("Mcp-Session-Id"));
}

// The HTTP status and the JSON-RPC code are given separately because neither follows from the
// other: -32600 comes with 400 for a bare number and with 200 for a wrong version. The body is a
// std::string, since some cases are put together at run time; the other texts are literals.
struct ErrorCase
{
    const char* label;
    std::string body;
    int status;
    int code;
    const char* message;
    // Left empty where the reply must carry a null id, because no usable one could be read from
    // the request.
    juce::var id;
};

TEST_F(McpProtocolTest, MalformedAndUnsupportedMessagesGetTheirErrors)
{
    // A hundred thousand open brackets: a parser that called itself for each of them could run out
    // of stack before it noticed that the text never closes.
    const std::string nested(100000, '[');
    // Seventy levels that do close, so the text is valid JSON and only its depth is refused.
    // Unlike the unclosed text above, it still lets the server find the id and answer with 5.
    const auto closedNesting = std::string(70, '[') + std::string(70, ']');
    // Three stages show in the table. Text that does not parse gives -32700 and a null id. A
    // message whose shape or id is unusable gives -32600 with status 400. A request that was
    // understood but cannot be carried out gets status 200 with its own id. In the out-of-range
    // case, insert(1, ...) puts the extra member right behind the opening brace; 1e9999999999 is
    // far above the largest double, about 1.8e308.
    const ErrorCase cases[] = {
        { "empty batch", "[]", 400, -32600, "Invalid Request", {} },
        { "bare number", "5", 400, -32600, "Invalid Request", {} },
        { "bare null", "null", 400, -32600, "Invalid Request", {} },
        { "bare string", "\"ping\"", 400, -32600, "Invalid Request", {} },
        { "object without method", "{\"jsonrpc\": \"2.0\", \"id\": 1}", 400, -32600, "Invalid Request", {} },
        { "method not a string", "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": 4}", 400, -32600, "Invalid Request", {} },
        { "bad JSON", "{\"jsonrpc\": ", 400, -32700, "Parse error", {} },
        { "empty body", "", 400, -32700, "Parse error", {} },
        { "deep unclosed nesting", nested, 400, -32700, "Parse error", {} },
        { "a stray byte before deep nesting", "{\"id\xA2: " + nested + "\"", 400, -32700, "Parse error", {} },
        { "valid JSON nested too deeply", "{\"jsonrpc\": \"2.0\", \"id\": 5, \"method\": \"ping\", \"params\": "
          + closedNesting + "}", 400, -32600, "Invalid Request: nested too deeply", 5 },
        { "a number out of range in the params", toolCall(6, "test_echo", json::object({})).insert(1, "\"n\": 1e9999999999, "),
          200, -32602, "Invalid params: a number is out of range", 6 },
        { "an id out of range", "{\"jsonrpc\": \"2.0\", \"id\": 99999999999999999999, \"method\": \"ping\"}", 400, -32600,
          "Invalid Request: id must be a string or a number", {} },
        { "a null id", "{\"jsonrpc\": \"2.0\", \"id\": null, \"method\": \"ping\"}", 400, -32600,
          "Invalid Request: id must be a string or a number", {} },
        { "an object id", "{\"jsonrpc\": \"2.0\", \"id\": {\"a\": 1}, \"method\": \"ping\"}", 400, -32600,
          "Invalid Request: id must be a string or a number", {} },
        { "a boolean id", "{\"jsonrpc\": \"2.0\", \"id\": true, \"method\": \"ping\"}", 400, -32600,
          "Invalid Request: id must be a string or a number", {} },
        { "old version", "{\"jsonrpc\": \"1.0\", \"id\": 7, \"method\": \"ping\"}", 200, -32600,
          "Invalid JSON-RPC version", 7 },
        { "no version", "{\"id\": \"a\", \"method\": \"ping\"}", 200, -32600, "Invalid JSON-RPC version", "a" },
        { "unknown method", rpcRequest(3, "foo"), 200, -32601, "Method not found: foo", 3 },
        { "call params not an object", rpcRequest(4, "tools/call", "x"), 200, -32602, "Invalid params", 4 },
        { "call without params", rpcRequest(5, "tools/call"), 200, -32602, "Invalid params", 5 },
        { "unknown tool", toolCall(6, "nope", json::object({})), 200, -32602, "Unknown tool: nope", 6 },
        { "arguments an array", toolCall(7, "test_echo", json::array({ 1 })), 200, -32602,
          "Tool arguments must be an object", 7 },
        { "arguments a number", toolCall(8, "test_echo", 3), 200, -32602, "Tool arguments must be an object", 8 },
    };

    for (const auto& c : cases)
    {
        // Adds the label to every failure inside the loop, which would otherwise not say which
        // case it came from.
        SCOPED_TRACE(c.label);
        const auto reply = postDispatching(c.body);
        EXPECT_EQ(reply.status, c.status);
        expectJsonReplyHeaders(reply);
        EXPECT_EQ(reply.json["jsonrpc"].toString(), "2.0");
        EXPECT_EQ(reply.json["id"], c.id);
        // Reading a member that does not exist gives the same empty value as a null, so the
        // comparison above would accept a reply with no id. This check requires the member itself.
        EXPECT_TRUE(reply.json.getDynamicObject() != nullptr && reply.json.getDynamicObject()->hasProperty("id"));
        EXPECT_EQ(reply.errorCode(), c.code);
        EXPECT_EQ(reply.errorMessage(), c.message);
    }

    // A valid request after all the bad ones shows that none of them stopped the server.
    EXPECT_EQ(postDispatching(rpcRequest(9, "ping")).status, 200) << "the server still serves";
}

// JSON-RPC answers with the id as sent: the same number, to the last bit of a double and the
// last digit of a 64-bit integer, or the same string, control characters and all.
TEST_F(McpProtocolTest, RequestIdsComeBackAsTheSameValues)
{
    const struct
    {
        // The two texts may differ while the value is the same: 5e-324 comes back as 5.0e-324. The
        // rows cover the places where digits get lost. 9007199254740993 is 2^53 + 1, which a
        // double would round to 9007199254740992, and the two 19-digit integers are the limits of
        // 64 bits.
        const char* sent;
        const char* echoed;
    } ids[] = {
        { "0.30000000000000004", "0.30000000000000004" },
        { "9007199254740993", "9007199254740993" },
        { "-9223372036854775808", "-9223372036854775808" },
        { "9223372036854775807", "9223372036854775807" },
        { "1.7976931348623157e308", "1.7976931348623157e308" },
        { "5e-324", "5.0e-324" },
        { "-0.0", "-0.0" },
        { "133.33333333333334", "133.33333333333334" },
        { R"("a\u0007b\u001f")", R"("a\u0007b\u001f")" },
    };

    for (const auto& id : ids)
    {
        SCOPED_TRACE(id.sent);
        // The raw text of the reply is compared, since parsing it first could hide a change in how
        // the number is written. This ties the test to the order of members: jsonrpc first, then
        // the id.
        const auto prefix = std::string("{\"jsonrpc\": \"2.0\", \"id\": ") + id.echoed + ", ";
        const auto ping = postDispatching(std::string("{\"jsonrpc\": \"2.0\", \"id\": ") + id.sent
                                          + ", \"method\": \"ping\"}");
        EXPECT_EQ(ping.body.substr(0, prefix.size()), prefix);
        // The same id goes through three kinds of answer, a plain result, a tool's result and an
        // error, so that each of them is shown to keep it.
        const auto call = postDispatching(std::string("{\"jsonrpc\": \"2.0\", \"id\": ") + id.sent
                                          + R"(, "method": "tools/call", "params": {"name": "test_echo"}})");
        EXPECT_EQ(call.body.substr(0, prefix.size()), prefix);
        const auto unknown = postDispatching(std::string("{\"jsonrpc\": \"2.0\", \"id\": ") + id.sent
                                             + ", \"method\": \"nope\"}");
        EXPECT_EQ(unknown.body.substr(0, prefix.size()), prefix);
    }
}

// An answer carries the request's values as they came: the numbers at the limits of their
// types and texts with control characters come back in JSON a strict client reads.
TEST_F(McpProtocolTest, AnswersAreStrictJsonThatReadsBackToTheValuesSent)
{
    const std::string arguments =
        R"({"numbers": [0.30000000000000004, 1.7976931348623157e308, -1.7976931348623157e308, 5e-324, -0.0,)"
        R"( -9223372036854775808, 9223372036854775807, -2147483648], "name": "Kick\u0007\u0000\u001b[0m\"\\"})";
    const auto reply = postDispatching(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "test_echo", "arguments": )"
                                       + arguments + "}}");
    ASSERT_EQ(reply.status, 200);
    // The body goes through a strict check of its own before it is parsed below, so the test does
    // not rest on one parser accepting what it reads.
    EXPECT_EQ(nolk::test::strictJsonError(reply.body), "") << reply.body;

    juce::var answer;
    ASSERT_EQ(sequencer::parseBoundedJson(reply.body, answer), sequencer::JsonTextRefusal::none);
    juce::var sent;
    // The arguments are parsed by the same function as the answer, so values are compared with
    // values and differences in spelling do not matter.
    ASSERT_EQ(sequencer::parseBoundedJson(arguments, sent), sequencer::JsonTextRefusal::none);
    const auto structured = answer["result"]["structuredContent"]["arguments"];
    // The text member is JSON inside a JSON string. Parsing the body removed the outer escapes,
    // and this second parse reads the document within.
    juce::var fromText;
    ASSERT_EQ(sequencer::parseBoundedJson(answer["result"]["content"][0]["text"].toString().toStdString(), fromText),
              sequencer::JsonTextRefusal::none);

    for (const auto& echoed : { structured, fromText["arguments"] })
    {
        EXPECT_EQ(echoed["name"].toString(), sent["name"].toString());
        ASSERT_EQ(echoed["numbers"].size(), sent["numbers"].size());
        for (int index = 0; index < sent["numbers"].size(); ++index)
        {
            const auto& value = echoed["numbers"][index];
            const auto& wanted = sent["numbers"][index];
            // The type must survive as well: an integer that came back as a double, or -0.0 turned
            // into an integer, fails here before the values are compared.
            EXPECT_EQ(value.isDouble(), wanted.isDouble()) << index;
            if (wanted.isDouble())
            {
                EXPECT_EQ(static_cast<double>(value), static_cast<double>(wanted)) << index;
                // -0.0 and 0.0 compare as equal, so the sign needs a check of its own.
                EXPECT_EQ(std::signbit(static_cast<double>(value)), std::signbit(static_cast<double>(wanted))) << index;
            }
            else
                EXPECT_EQ(static_cast<juce::int64>(value), static_cast<juce::int64>(wanted)) << index;
        }
    }

    // A tempo whose shortest text has 17 digits reads back from the project's state as set.
    const auto tempo = postDispatching(R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "test_set_tempo", "arguments": {"bpm": 133.33333333333334}}})");
    ASSERT_EQ(tempo.status, 200);
    // The digits are looked for in the raw body, because a parsed number would no longer show how
    // it was written.
    EXPECT_NE(tempo.body.find("\"tempoBpm\": 133.33333333333334"), std::string::npos) << tempo.body;
    // 400.0 / 3.0 is the double that 133.33333333333334 stands for, so exact equality is right
    // here. The reply above is also named tempo and hides the fixture's method, hence the
    // "this->".
    EXPECT_EQ(this->tempo(), 400.0 / 3.0);
}

TEST_F(McpProtocolTest, InitializeNegotiatesTheProtocolVersion)
{
    const struct
    {
        // The first three versions are ones the server speaks and come back as asked. Everything
        // else gets 2025-06-18 and no error: a later version, an earlier unknown one, an object
        // without the member, no params at all, or params that are not an object.
        juce::var params;
        const char* negotiated;
    } cases[] = {
        { json::object({ { "protocolVersion", "2025-03-26" } }), "2025-03-26" },
        { json::object({ { "protocolVersion", "2024-11-05" } }), "2024-11-05" },
        { json::object({ { "protocolVersion", "2025-06-18" } }), "2025-06-18" },
        { json::object({ { "protocolVersion", "2025-11-25" } }), "2025-06-18" },
        { json::object({ { "protocolVersion", "1999-01-01" } }), "2025-06-18" },
        { json::object({}), "2025-06-18" },
        { {}, "2025-06-18" },
        { "text", "2025-06-18" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(json::toOneLineText(c.params));
        const auto reply = postDispatching(rpcRequest(1, "initialize", c.params));
        ASSERT_EQ(reply.status, 200);
        expectJsonReplyHeaders(reply);
        const auto& result = reply.json["result"];
        EXPECT_EQ(result["protocolVersion"].toString(), c.negotiated);
        EXPECT_EQ(json::toOneLineText(result["capabilities"]), "{\"tools\": {\"listChanged\": false}}");
        EXPECT_EQ(result["serverInfo"]["name"].toString(), "nolk-studio");
        EXPECT_EQ(result["serverInfo"]["title"].toString(), "Nolk Studio MCP");
        EXPECT_EQ(result["instructions"].toString(), desktop::DesktopMcpService::instructions);
    }
}

TEST_F(McpProtocolTest, PingAndToolListAnswerWithoutInitialize)
{
    const auto ping = postDispatching(rpcRequest("p-1", "ping"));
    EXPECT_EQ(ping.status, 200);
    EXPECT_EQ(json::toOneLineText(ping.json), "{\"jsonrpc\": \"2.0\", \"id\": \"p-1\", \"result\": {}}");

    // The cursor is one the server never gave out; the complete list must come back all the same.
    const auto list = postDispatching(rpcRequest(2, "tools/list", json::object({ { "cursor", "x" } })));
    ASSERT_EQ(list.status, 200);
    const auto* tools = list.json["result"]["tools"].getArray();
    ASSERT_NE(tools, nullptr);
    // The service's own tools come first, then the host's in the order it added them.
    std::vector<juce::String> names;
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_TRUE(golden.isArray());
    for (const auto& tool : *golden.getArray())
        names.push_back(tool["name"].toString());
    // The index of the host's first tool. It is taken from the golden catalogue, so the checks
    // below stay right when the service gains or loses a tool.
    const auto hostTools = static_cast<int>(names.size());
    for (const auto* name : { "test_describe_project", "test_echo", "test_missing_job", "test_set_tempo",
                              "test_get_job_status", "test_get_pad", "test_rename_pad", "test_throws", "test_echo",
                              "test_says_no", "test_throws_other" })
        names.push_back(name);
    // The sizes must agree before the loop, which walks one list and indexes the other.
    ASSERT_EQ(tools->size(), static_cast<int>(names.size()));

    for (int i = 0; i < tools->size(); ++i)
        EXPECT_EQ((*tools)[i]["name"].toString(), names[static_cast<std::size_t>(i)]);

    // Counting from test_describe_project as 0, test_set_tempo is the host's fourth tool, hence
    // the 3. This index moves if a tool is added before it in the host.
    const auto& tempoTool = (*tools)[hostTools + 3];
    EXPECT_EQ(tempoTool["title"].toString(), "Set tempo");
    EXPECT_EQ(tempoTool["inputSchema"]["properties"]["bpm"]["type"].toString(), "number");
    EXPECT_EQ(json::toOneLineText(tempoTool["annotations"]), "{\"readOnlyHint\": false}");
    EXPECT_EQ(json::toOneLineText((*tools)[hostTools]["annotations"]), "{\"readOnlyHint\": true}");
}

// Batches belong to protocol version 2025-03-26, which a request without the version header is
// taken to speak; with a later version they are refused.
TEST_F(McpProtocolTest, BatchesAreAnsweredWhereTheProtocolVersionHasThem)
{
    // Five entries: a ping, a notification, a tool call, a bare number and an initialize. All but
    // the notification are answered, in the order sent, so the replies at 0 to 3 belong to entries
    // 1, 3, 4 and 5.
    const auto batch = "[" + rpcRequest(1, "ping") + ", {\"jsonrpc\": \"2.0\", \"method\": \"notifications/initialized\"}, "
                       + toolCall("t", "test_set_tempo", json::object({ { "bpm", 88.0 } })) + ", 7, "
                       + rpcRequest(2, "initialize", json::object({})) + "]";

    for (const auto* version : { "", "2025-03-26" })
    {
        SCOPED_TRACE(version);
        httplib::Headers headers;
        // The empty version stands for a request without the header, not for a header with an
        // empty value.
        if (*version != 0)
            headers.emplace("MCP-Protocol-Version", version);
        const auto reply = postDispatching(batch, headers);
        ASSERT_EQ(reply.status, 200);
        ASSERT_EQ(reply.json.size(), 4) << "no answer to the notification";
        EXPECT_EQ(json::toOneLineText(reply.json[0]), "{\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}}");
        EXPECT_EQ(reply.json[1]["id"].toString(), "t");
        EXPECT_FALSE(static_cast<bool>(reply.json[1]["result"]["isError"]));
        // The bare 7 gets an error of its own in its place, and the entries around it are still
        // carried out.
        EXPECT_EQ(static_cast<int>(reply.json[2]["error"]["code"]), -32600);
        EXPECT_EQ(static_cast<int>(reply.json[3]["error"]["code"]), -32600);
        EXPECT_EQ(reply.json[3]["error"]["message"].toString(), "initialize must not be part of a batch");
        EXPECT_EQ(tempo(), 88.0);
    }

    // With nothing to answer, the reply is 202 with no body at all, not an empty array.
    const auto notificationsOnly = postDispatching("[{\"jsonrpc\": \"2.0\", \"method\": \"notifications/initialized\"}]");
    EXPECT_EQ(notificationsOnly.status, 202);
    EXPECT_TRUE(notificationsOnly.body.empty());

    // The ping inside is valid, but the batch is refused as a whole, with one error object and
    // status 400.
    const auto refused = postDispatching("[" + rpcRequest(1, "ping") + "]", { { "MCP-Protocol-Version", "2025-06-18" } });
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.errorMessage(), "Batch requests are not supported in protocol version 2025-06-18");
}

TEST_F(McpProtocolTest, ToolResultsCarryTheirValueTwice)
{
    // Null arguments run the tool with an empty object; of two tools with one name, the first runs.
    const auto echo = postDispatching(rpcRequest(1, "tools/call", json::object({ { "name", "test_echo" }, { "arguments", {} } })));
    ASSERT_EQ(echo.status, 200);
    const auto& result = echo.json["result"];
    EXPECT_FALSE(static_cast<bool>(result["isError"]));
    // The null arguments arrive at the tool as an empty object. The generation is 0 because
    // nothing has changed the project yet.
    EXPECT_EQ(json::toOneLineText(result["structuredContent"]),
              "{\"ok\": true, \"modelGeneration\": 0, \"arguments\": {}}");
    EXPECT_EQ(result["content"][0]["type"].toString(), "text");
    // The text holds the same JSON on one line, so a client that reads only text content gets the
    // full value.
    EXPECT_EQ(result["content"][0]["text"].toString(), json::toOneLineText(result["structuredContent"]));

    // A refusal is an error however the tool says it: thrown, or answered with "ok" false.
    const struct
    {
        // Only the plain exception gets the "Tool failed: " prefix. The other two refusals keep
        // their own words, whether thrown or returned.
        const char* tool;
        const char* structured;
    } refusals[] = {
        { "test_missing_job", "{\"ok\": false, \"error\": \"Unknown jobId\"}" },
        { "test_throws", "{\"ok\": false, \"error\": \"Tool failed: disk on fire\"}" },
        { "test_says_no", "{\"ok\": false, \"error\": \"No such project\"}" },
    };

    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.tool);
        const auto reply = postDispatching(toolCall(2, refusal.tool, json::object({})));
        ASSERT_EQ(reply.status, 200);
        // A tool's refusal is still a successful JSON-RPC call: status 200 and a result with
        // isError set, not an error object.
        EXPECT_TRUE(static_cast<bool>(reply.json["result"]["isError"]));
        EXPECT_EQ(json::toOneLineText(reply.json["result"]["structuredContent"]), refusal.structured);
        EXPECT_EQ(reply.json["result"]["content"][0]["text"].toString(), refusal.structured);
    }
}

// Whatever a handler throws stays out of the message loop; the caller gets -32603 at once.
TEST_F(McpProtocolTest, AHandlerThatThrowsAnythingElseIsAnInternalError)
{
    const auto reply = postDispatching(toolCall(3, "test_throws_other", json::object({})));
    EXPECT_EQ(reply.status, 200);
    // The reply still carries the request's id, so the caller can match the failure to its call.
    EXPECT_EQ(static_cast<int>(reply.json["id"]), 3);
    EXPECT_EQ(reply.errorCode(), -32603);
    EXPECT_EQ(reply.errorMessage(), "Internal error: the tool failed unexpectedly");
    EXPECT_EQ(postDispatching(rpcRequest(4, "ping")).status, 200) << "the server still serves";
}

TEST_F(McpProtocolTest, ATempoCallChangesTheProjectOnTheMessageThread)
{
    const auto before = generation();
    const auto reply = postDispatching(toolCall(1, "test_set_tempo", json::object({ { "bpm", 133.5 } })));
    ASSERT_EQ(reply.status, 200);
    // 133.5 has an exact binary form, and the value must arrive without rounding, so no tolerance
    // is needed.
    EXPECT_EQ(tempo(), 133.5);
    EXPECT_GT(generation(), before);
    // The reply must report the generation after the change, not the one the call started from.
    EXPECT_EQ(static_cast<int>(reply.json["result"]["structuredContent"]["modelGeneration"]),
              static_cast<int>(generation()));
}

TEST_F(McpProtocolTest, NotificationsAndClientResponsesAreAcceptedAndNotRun)
{
    const auto before = generation();
    // The second body names a real tool but has no id, which makes it a notification: it is
    // accepted and the tempo must stay as it was. The last two have an id but no method, so they
    // are answers to a request and not requests.
    const std::string bodies[] = {
        "{\"jsonrpc\": \"2.0\", \"method\": \"notifications/initialized\"}",
        "{\"jsonrpc\": \"2.0\", \"method\": \"tools/call\", \"params\": {\"name\": \"test_set_tempo\", \"arguments\": "
        "{\"bpm\": 99}}}",
        "{\"jsonrpc\": \"2.0\", \"id\": 3, \"result\": {}}",
        "{\"jsonrpc\": \"2.0\", \"id\": 4, \"error\": {\"code\": 1, \"message\": \"no\"}}",
    };

    for (const auto& body : bodies)
    {
        SCOPED_TRACE(body);
        const auto reply = postDispatching(body);
        EXPECT_EQ(reply.status, 202);
        EXPECT_TRUE(reply.body.empty());
    }

    // Runs whatever is still waiting in the message queue. Without it, a tool call that had been
    // queued by mistake might only run after the checks below and go unnoticed.
    nolk::test::dispatchPendingMessages();
    EXPECT_EQ(generation(), before);
    EXPECT_NE(tempo(), 99.0);
}

} // namespace
} // namespace nolk::mcp::test
