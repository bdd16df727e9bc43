// How the endpoint serves its connections: idle, slow and half-open ones hold nothing a real
// client needs, a connection serves request after request, pipelined requests are all
// answered in order, and an answer put together from kept parts reaches the client as the
// answer built whole would.
#include "McpHostFixture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/McpRawConnection.h"
#include "mcp/McpJsonRpcMessages.h"
#include "mcp/McpPatternResultParts.h"
#include "sequencer/SequencerPatternEngine.h"

#include <functional>
#include <memory>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
class McpHttpServerTest : public McpHostFixture
{
protected:
    int port() { return host.service().port(); }
    std::string token() { return host.service().token().toStdString(); }

    std::unique_ptr<McpRawConnection> connectAndSend(const std::string& bytes)
    {
        auto connection = std::make_unique<McpRawConnection>(port());
        EXPECT_TRUE(connection->isOpen());
        connection->send(bytes);
        return connection;
    }
};

TEST_F(McpHttpServerTest, HalfOpenAndIdleConnectionsDelayNoRealCall)
{
    std::vector<std::unique_ptr<McpRawConnection>> stalled;
    const auto fullRequest = rawRequest(port(), token(), rpcRequest(1, "ping"));

    // 64 that sent half a head (without the token), 64 whose body stops short, 16 idle after an
    // answered request.
    for (int index = 0; index < 64; ++index)
        stalled.push_back(connectAndSend(fullRequest.substr(0, 30)));
    const auto longRequest = rawRequest(port(), token(), std::string(1000, ' '));
    for (int index = 0; index < 64; ++index)
        stalled.push_back(connectAndSend(longRequest.substr(0, longRequest.size() - 900)));
    for (int index = 0; index < 16; ++index)
    {
        stalled.push_back(connectAndSend(fullRequest));
        EXPECT_EQ(stalled.back()->readReply().value_or(McpRawReply {}).status, 200);
    }

    const auto reply = postDispatching(toolCall(2, "test_set_tempo", json::object({ { "bpm", 141.0 } })));
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(static_cast<bool>(reply.json["result"]["isError"]));
    EXPECT_EQ(tempo(), 141.0);
}

TEST_F(McpHttpServerTest, OneConnectionServesRequestAfterRequestAndPipelinedOnesInOrder)
{
    McpRawConnection connection(port());

    for (int call = 0; call < 20; ++call)
    {
        ASSERT_TRUE(connection.send(rawRequest(port(), token(), rpcRequest(call, "ping"))));
        const auto reply = connection.readReply();
        ASSERT_TRUE(reply.has_value()) << "request " << call;
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->headers.at("connection"), "keep-alive");
    }

    // Three requests in one write: a ping, a tool call that waits for the message thread and a
    // refused one (no token); every one is answered, in the order sent.
    const auto pipelined = rawRequest(port(), token(), rpcRequest("a", "ping"))
                           + rawRequest(port(), token(), toolCall("b", "test_set_tempo", json::object({ { "bpm", 97.0 } })))
                           + rawRequest(port(), {}, rpcRequest("c", "ping"), {}, "GET");
    const auto replies = whileDispatching([&] {
        connection.send(pipelined);
        std::vector<McpRawReply> answered;
        for (int index = 0; index < 3; ++index)
            answered.push_back(connection.readReply().value_or(McpRawReply {}));
        return answered;
    });

    EXPECT_EQ(replies[0].status, 200);
    EXPECT_NE(replies[0].body.find("\"id\": \"a\""), std::string::npos);
    EXPECT_EQ(replies[1].status, 200);
    EXPECT_NE(replies[1].body.find("\"id\": \"b\""), std::string::npos);
    EXPECT_EQ(replies[2].status, 401);
    EXPECT_EQ(tempo(), 97.0);
}

// Past the server's room for connections, the one that has waited longest makes way.
TEST_F(McpHttpServerTest, ManyIdleConnectionsMakeRoomForANewOne)
{
    std::vector<std::unique_ptr<McpRawConnection>> idle;

    for (int index = 0; index < 300; ++index)
        idle.push_back(std::make_unique<McpRawConnection>(port()));

    const auto connection = connectAndSend(rawRequest(port(), token(), rpcRequest(1, "ping")));
    EXPECT_EQ(connection->readReply().value_or(McpRawReply {}).status, 200);
    EXPECT_TRUE(idle.front()->endedByServer(std::chrono::seconds(10))) << "the oldest idle connection went";
}

// A request whose target alone is longer than a head may be is told its URI is too long.
TEST_F(McpHttpServerTest, AHundredKilobyteTargetIsAnsweredUriTooLong)
{
    McpRawConnection connection(port());
    connection.send("GET /mcp?" + std::string(100u * 1024u, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 414);
    EXPECT_TRUE(connection.endedByServer(std::chrono::seconds(10)));
}

// The server's answer to a body it refuses unread goes out whole before it closes.
TEST_F(McpHttpServerTest, ARefusedBodyIsAnsweredBeforeTheConnectionCloses)
{
    McpRawConnection connection(port());
    connection.send(rawRequest(port(), "wrong", std::string(2u * 1024u * 1024u, ' ')));
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 401);
    EXPECT_EQ(reply->headers.at("connection"), "close");
    EXPECT_TRUE(connection.endedByServer(std::chrono::seconds(10)));
}
// The pattern read after each edit reaches the client byte for byte as the response around a
// result built whole, on one connection that carried the answers before.
TEST_F(McpHttpServerTest, APatternAnswerFromKeptPartsArrivesAsTheWholeBuild)
{
    auto& patterns = host.audioEngine().sequencerPatternEngine();
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 12;
    const auto pattern = patterns.createPattern(0, "Wire \"\xc3\xa9\"");
    patterns.setPatternBars(pattern, 16);
    std::vector<std::uint64_t> events;
    for (std::int64_t tick = 0; tick < 6400; tick += 10)
        events.push_back(patterns.addEvent(pattern, 0, tick, defaults));
    for (const auto tick : { 5, 30, 6000 })
        patterns.addEvent(pattern, 1, tick, defaults);

    struct Edit
    {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Edit> edits {
        { "nothing", [] {} },
        { "a velocity on pad A1", [&] { patterns.setEventVelocity(pattern, events[300], 31); } },
        { "an event added on pad A2", [&] { patterns.addEvent(pattern, 1, 3001, defaults); } },
        { "the first event removed", [&] { patterns.removeEvent(pattern, events[0]); } },
        { "a probability on pad A3", [&] { patterns.setPadPhraseProbabilityPercent(pattern, 2, 40); } },
    };

    McpRawConnection connection(port());
    int id = 0;
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply();
        const auto request = toolCall(++id, "nolk_get_pattern",
                                      json::object({ { "patternId", static_cast<juce::int64>(pattern) } }));
        const auto reply = whileDispatching([&] {
            connection.send(rawRequest(port(), token(), request));
            return connection.readReply();
        });
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);

        desktop::McpPatternResultParts fresh;
        const auto whole = json::oneLineJson(
            fresh.patternResult(host.session(), host.audioEngine(), static_cast<long long>(pattern)));
        const auto expected = toolCallResponseText(std::to_string(id), whole, false);
        EXPECT_EQ(reply->body.size(), expected.size());
        EXPECT_TRUE(reply->body == expected) << "the answers part at byte "
                                             << std::mismatch(reply->body.begin(), reply->body.end(), expected.begin(),
                                                              expected.end()).first - reply->body.begin();
    }
}
} // namespace
} // namespace nolk::mcp::test
