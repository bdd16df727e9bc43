// Who may reach the endpoint: the peer, the browser origin and the bearer token, and what the
// routes answer before any JSON-RPC is read.
#include "McpHostFixture.h"
#include "host/McpRawConnection.h"
#include "mcp/McpAccessRules.h"
#include "mcp/McpHttpRoutes.h"
#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"

#include <fstream>
#include <sstream>

namespace nolk::mcp::test
{
namespace
{
// Sends requests that break one access rule at a time and checks the exact refusal, then shows
// that a proper request still passes. The rules are exercised at several depths: over HTTP through
// the fixture's exchange, over a raw connection where the headers must be controlled fully,
// straight into McpHttpRoutes for peers no local client could have, and as bare predicate
// functions. Refused POSTs usually carry a tempo edit to 61, so a test records the model
// generation first and afterwards calls expectProjectUntouched to show that the refusal came
// before the tool.
class McpAccessTest : public McpHostFixture
{
protected:
    // A tempo call that must not run: nothing about the project may change.
    std::string refusedEdit() const { return toolCall(1, "test_set_tempo", json::object({ { "bpm", 61.0 } })); }

    // Pending messages are dispatched first, so an edit that was only queued would still show
    // here. The tempo check relies on the project not starting at 61.
    void expectProjectUntouched(std::uint32_t generationBefore)
    {
        nolk::test::dispatchPendingMessages();
        EXPECT_EQ(generation(), generationBefore);
        EXPECT_NE(tempo(), 61.0);
    }

    std::string token() { return host.service().token().toStdString(); }
};

TEST_F(McpAccessTest, AnyRequestWithoutTheExactBearerTokenIsUnauthorized)
{
    const auto before = generation();
    // Swaps one character for another hex digit, 'a' to 'b' or anything else to 'a'. The length
    // stays the same, so only a comparison of the contents can refuse it.
    std::string wrongOfEqualLength = token();
    wrongOfEqualLength[10] = wrongOfEqualLength[10] == 'a' ? 'b' : 'a';

    // The cases vary the scheme, its case, the spacing, and the token's length and content, so a
    // prefix match or a lenient header parser would let at least one through.
    const struct
    {
        const char* label;
        httplib::Headers headers;
    } cases[] = {
        { "no header", {} },
        { "lower-case scheme", { { "Authorization", "bearer " + token() } } },
        { "wrong token of equal length", { { "Authorization", "Bearer " + wrongOfEqualLength } } },
        { "token plus one character", { { "Authorization", "Bearer " + token() + "0" } } },
        { "token less one character", { { "Authorization", "Bearer " + token().substr(1) } } },
        { "scheme alone", { { "Authorization", "Bearer " } } },
        { "two spaces", { { "Authorization", "Bearer  " + token() } } },
        { "other scheme", { { "Authorization", "Basic " + token() } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Uses send and not post, because send takes the headers as given and so can leave out the
        // Authorization header.
        const auto reply = whileDispatching([&] { return exchange->send("POST", "/mcp", c.headers, refusedEdit()); });
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.header("WWW-Authenticate"), "Bearer");
        EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
        // The id is null although the request carried id 1: the refusal is not tied to the call in
        // the body.
        EXPECT_EQ(json::toOneLineText(reply.json),
                  "{\"jsonrpc\": \"2.0\", \"id\": null, \"error\": {\"code\": -32001, \"message\": \"Unauthorized\"}}");
    }

    expectProjectUntouched(before);
}

TEST_F(McpAccessTest, BrowserOriginsOtherThanLocalPlainHttpAreForbidden)
{
    const auto before = generation();

    for (const char* origin : { "https://localhost", "http://127.0.0.1.example", "null", "http://[::1]:3000",
                                "http://LOCALHOST", "http://localhost.evil", "http://127.0.0.2:80",
                                "http://127.0.0.1:1@evil.example.com", "http://localhost:5173/", "http://localhost:",
                                "http://localhost:99999", "http://127.0.0.1:80x" })
    {
        SCOPED_TRACE(origin);
        // The exchange adds a valid token here, as the accepted pings below show, so the 403 is
        // due to the origin alone.
        const auto reply = postDispatching(refusedEdit(), { { "Origin", origin } });
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(json::toOneLineText(reply.json),
                  "{\"jsonrpc\": \"2.0\", \"id\": null, \"error\": {\"code\": -32000, \"message\": \"Forbidden origin\"}}");
    }

    expectProjectUntouched(before);

    for (const char* origin : { "http://localhost:5173", "http://localhost", "http://127.0.0.1", "http://127.0.0.1:9" })
    {
        SCOPED_TRACE(origin);
        EXPECT_EQ(postDispatching(rpcRequest(1, "ping"), { { "Origin", origin } }).status, 200);
    }
}

TEST_F(McpAccessTest, OtherMethodsAndPathsGetTheirFixedAnswers)
{
    // OPTIONS is answered without a token. With no Access-Control-Allow-Origin in the reply, a
    // browser's preflight fails and the page's real request is not sent.
    const auto options = exchange->options();
    EXPECT_EQ(options.status, 204);
    EXPECT_EQ(options.header("Allow"), "POST, GET, OPTIONS");
    EXPECT_FALSE(options.hasHeader("Access-Control-Allow-Origin"));

    // Without a token the GET gets 401 and not the 405 below, so the token is checked before the
    // method is turned down.
    EXPECT_EQ(exchange->get().status, 401);

    const auto get = exchange->get(exchange->bearer());
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(get.header("Allow"), "POST, OPTIONS");
    EXPECT_EQ(get.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(get.body, "This Nolk Studio MCP server does not provide an SSE stream.");

    // The path is matched whole, so a trailing slash is another path. A method with no route gives
    // 404 as well, even on the right path with a valid token.
    EXPECT_EQ(exchange->post(rpcRequest(1, "ping"), {}, "/other").status, 404);
    EXPECT_EQ(exchange->post(rpcRequest(1, "ping"), {}, "/mcp/").status, 404);
    EXPECT_EQ(exchange->send("PUT", "/mcp", exchange->bearer(), rpcRequest(1, "ping")).status, 404);
}

TEST_F(McpAccessTest, BodiesPastTheSizeCapAreRefused)
{
    const auto before = generation();
    // Valid JSON-RPC padded past the 4 MiB cap with blanks.
    std::string padded = refusedEdit();
    // Adds 5,242,880 blanks against a cap of 4,194,304 bytes. Blanks after the JSON keep it valid,
    // so only the size can be the reason for the refusal.
    padded.append(5u * 1024u * 1024u, ' ');
    EXPECT_EQ(postDispatching(padded).status, 413);

    // The same sent in chunks, without a length up front: the server stops reading at the cap
    // and closes, so the client, still sending, may see the connection cut instead of the 413
    // (the routes test below checks the 413 itself). Either way nothing runs.
    const auto chunked = whileDispatching([&] {
        httplib::Client client("127.0.0.1", host.service().port());
        client.set_keep_alive(false);
        return replyOf(client.Post(
            "/mcp", exchange->bearer(),
            [&](std::size_t offset, httplib::DataSink& sink) {
                // The client calls this again with the count of bytes already sent. It writes at
                // most 65,536 bytes a time: 80 full pieces, then a short one that calls done to
                // end the body.
                const auto remaining = padded.size() - offset;
                sink.write(padded.data() + offset, std::min<std::size_t>(remaining, 64 * 1024));
                if (remaining <= 64 * 1024)
                    sink.done();
                return true;
            },
            "application/json"));
    });
    // Status 0 stands for a connection that ended without a reply.
    EXPECT_TRUE(chunked.status == 413 || chunked.status == 0) << chunked.status;

    // Compressed, the same body would be small on the wire: compressed bodies are refused.
    const auto compressed = whileDispatching([&] {
        httplib::Client client("127.0.0.1", host.service().port());
        client.set_keep_alive(false);
        client.set_compress(true);
        return replyOf(client.Post("/mcp", exchange->bearer(), padded, "application/json"));
    });
    EXPECT_EQ(compressed.status, 415);
    EXPECT_EQ(compressed.errorMessage(), "Compressed request bodies are not accepted");

    expectProjectUntouched(before);
    // After three refused bodies the server must still answer an ordinary request.
    EXPECT_EQ(postDispatching(rpcRequest(1, "ping")).status, 200);
}

// What the socket layer shows: the one listening socket on the port is bound to 127.0.0.1.
TEST_F(McpAccessTest, TheServerListensOnTheLoopbackAddressOnly)
{
    // Reads a kernel socket table and returns the local addresses of the listeners on the server's
    // port. The first line holds column titles and is skipped. State 0A means listening, and the
    // port after the colon is hexadecimal: port 55124 appears as D754.
    const auto listenersOnPort = [port = host.service().port()](const char* table) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> addresses;

        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const auto colon = local.rfind(':');
            if (state == "0A" && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                addresses.push_back(local.substr(0, colon));
        }

        return addresses;
    };

    EXPECT_EQ(listenersOnPort("/proc/net/tcp"), std::vector<std::string> { "0100007F" });
    // A system without IPv6 has no such table. Reading it then yields no lines, and the check
    // still holds.
    EXPECT_TRUE(listenersOnPort("/proc/net/tcp6").empty());
}

// Only a Host header naming this server as a local client reaches it protects against a page
// whose site name was pointed at 127.0.0.1 (DNS rebinding).
TEST_F(McpAccessTest, RequestsMustNameTheServerInTheirHostHeader)
{
    const auto before = generation();
    const auto port = host.service().port();
    const auto hostHeader = [](const std::string& value) { return "Host: " + value + "\r\n"; };
    // Writes the request by hand, since an HTTP client library would supply a Host header of its
    // own. The header text goes in unchanged, so it can be missing, doubled or malformed.
    // Content-Length is computed from the body and must match it.
    const auto send = [&](const std::string& hostHeaders, const std::string& body) {
        return whileDispatching([&] {
            McpRawConnection connection(port);
            connection.send("POST /mcp HTTP/1.1\r\n" + hostHeaders + "Authorization: Bearer " + token()
                            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            return connection.readReply().value_or(McpRawReply {});
        });
    };
    const auto atPort = [port](const std::string& name) { return name + ":" + std::to_string(port); };

    const auto listening = ", but this server listens on port " + std::to_string(port);
    // A foreign, missing or doubled Host gets the bare message, even when the first of two is
    // right. Only a local name with a wrong port learns the real one: with the server on 55124,
    // "localhost:55125" is answered "names port 55125, but this server listens on port 55124".
    const struct
    {
        std::string headers;
        std::string message;
    } refusals[] = {
        { hostHeader(atPort("evil.example.com")), "Forbidden host" },
        { hostHeader(atPort("127.0.0.2")), "Forbidden host" },
        { std::string(), "Forbidden host" },
        { hostHeader(atPort("localhost")) + hostHeader("evil.example.com"), "Forbidden host" },
        // A local name with another port is told which one listens.
        { hostHeader("localhost:" + std::to_string(port + 1)),
          "Forbidden host: the Host header names port " + std::to_string(port + 1) + listening },
        { hostHeader("127.0.0.1"), "Forbidden host: the Host header names no port" + listening },
        { hostHeader("[::1]:x"), "Forbidden host: the Host header names no valid port" + listening },
    };

    for (const auto& refused : refusals)
    {
        SCOPED_TRACE(refused.headers);
        const auto reply = send(refused.headers, refusedEdit());
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.body, "{\"jsonrpc\": \"2.0\", \"id\": null, \"error\": {\"code\": -32000, \"message\": \""
                                  + refused.message + "\"}}");
    }

    expectProjectUntouched(before);

    // Host names are compared without regard to case, and [::1] is accepted as a name although the
    // server listens on IPv4 only. The origin check is stricter on both points.
    for (const char* name : { "127.0.0.1", "localhost", "LocalHost", "[::1]" })
        EXPECT_EQ(send(hostHeader(atPort(name)), rpcRequest(1, "ping")).status, 200) << name;
}

// A client that names a protocol version the server does not speak is told so at once.
TEST_F(McpAccessTest, AnUnsupportedProtocolVersionHeaderIsABadRequest)
{
    // The reply repeats the version it was sent, so the client can see which value was turned
    // down.
    const auto reply = postDispatching(rpcRequest(1, "ping"), { { "MCP-Protocol-Version", "1999-01-01" } });
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.errorCode(), -32600);
    EXPECT_EQ(reply.errorMessage(), "Unsupported MCP-Protocol-Version: 1999-01-01");

    for (const char* version : { "2025-06-18", "2025-03-26", "2024-11-05" })
        EXPECT_EQ(postDispatching(rpcRequest(1, "ping"), { { "MCP-Protocol-Version", version } }).status, 200) << version;
}

// A peer outside 127.0.0.0/8, fed to the routes as the server would hand it over.
TEST(McpHttpRoutesTest, PeersOutsideTheLoopbackNetworkAreForbiddenOnEveryRoute)
{
    ToolRegistry registry;
    ServerOptions options;
    options.token = "t0k3n";
    McpHttpRoutes routes(registry, options);
    routes.setListeningPort(routedPort);

    const auto feed = [&](const std::string& method, const std::string& peer) {
        auto request = routedRequest(method, rpcRequest(1, "ping"), "t0k3n");
        request.remoteAddress = peer;
        return replyOf(routes.answer(request));
    };

    for (const char* method : { "POST", "GET", "OPTIONS" })
    {
        // The IPv6 loopback address and the IPv4-mapped form are refused too: only plain 127.x.x.x
        // text counts. An empty address, a peer that is not known, is refused as well.
        for (const char* peer : { "192.0.2.1", "10.0.0.1", "::1", "::ffff:127.0.0.1", "" })
        {
            SCOPED_TRACE(std::string(method) + " from " + peer);
            const auto reply = feed(method, peer);
            EXPECT_EQ(reply.status, 403);
            EXPECT_EQ(reply.errorCode(), -32000);
            EXPECT_EQ(reply.errorMessage(), "Forbidden peer");
        }
    }

    EXPECT_EQ(feed("POST", "127.0.0.1").status, 200);
    EXPECT_EQ(feed("POST", "127.255.0.9").status, 200);
    EXPECT_EQ(feed("OPTIONS", "127.0.0.1").status, 204);
}

// Calls the predicates directly to pin the edges of the port rules. An origin may leave its port
// out but otherwise needs 1 to 65535, so 0 and 123456 fail. A host must name exactly the listening
// port.
TEST(McpAccessRulesTest, OriginsAndHostsAreMatchedWhole)
{
    for (const char* origin : { "http://127.0.0.1", "http://localhost", "http://localhost:5173", "http://127.0.0.1:65535" })
        EXPECT_TRUE(isAllowedOrigin(origin)) << origin;
    for (const char* origin : { "http://127.0.0.1:1@evil.example.com", "http://localhost:0", "http://localhost:123456",
                                "http://localhost:80/", "http://localhost.", "http://127.0.0.1:-1" })
        EXPECT_FALSE(isAllowedOrigin(origin)) << origin;

    EXPECT_TRUE(isAllowedHost("127.0.0.1:55124", 55124));
    EXPECT_TRUE(isAllowedHost("LOCALHOST:55124", 55124));
    EXPECT_TRUE(isAllowedHost("[::1]:55124", 55124));
    // "localhost:055124" fails although its number equals the port, as do a trailing blank and a
    // trailing dot. Matching is done on the text as written, with no tidying first.
    for (const char* hostName : { "127.0.0.1", "127.0.0.1:55125", "evil.example.com:55124", "127.0.0.1:55124 ",
                                  ":55124", "localhost:055124", "localhost.:55124", "[::1]", "[::1]:", "evil:[::1]:55124" })
        EXPECT_FALSE(isAllowedHost(hostName, 55124)) << hostName;
}

TEST(McpAccessRulesTest, TheTokenIsComparedWholeAfterTheExactScheme)
{
    EXPECT_TRUE(authorizationMatchesToken("Bearer abc", "abc"));
    // An empty token matches nothing. Without this rule the next line's "Bearer " would compare
    // equal to it and let in a caller who has no token.
    EXPECT_FALSE(authorizationMatchesToken("Bearer abc", ""));
    EXPECT_FALSE(authorizationMatchesToken("Bearer ", ""));
    EXPECT_FALSE(authorizationMatchesToken("Bearer ab", "abc"));
    EXPECT_FALSE(authorizationMatchesToken("Bearer abcd", "abc"));
    EXPECT_FALSE(authorizationMatchesToken("BEARER abc", "abc"));
}

} // namespace
} // namespace nolk::mcp::test
