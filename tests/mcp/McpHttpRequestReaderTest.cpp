// The reading of requests from a connection's bytes, as they arrive in any pieces.
#include "mcp/McpHttpRequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Progress = McpHttpRequestReader::Progress;

// Small enough for short literals to cross: a head of 256 bytes, a body of 1000 bytes and 8
// headers.
McpHttpRequestReader::Limits smallLimits()
{
    return { 256, 1000, 8 };
}

// Feeds `bytes` in pieces of `piece` and reads every request that completes.
struct ReadOutcome
{
    std::vector<McpHttpRequest> requests;
    int failure = 0;
};

// Stops at the first failure and feeds nothing after it, but keeps the requests that completed
// before it. A failure of 0 therefore means the reader accepted the whole input.
ReadOutcome readAll(const std::string& bytes, std::size_t piece, McpHttpRequestReader::Limits limits = smallLimits())
{
    McpHttpRequestReader reader(limits);
    ReadOutcome outcome;

    for (std::size_t offset = 0; offset < bytes.size() && outcome.failure == 0; offset += piece)
    {
        // The last piece may be shorter than the others, so its length is cut to the bytes left.
        reader.append(bytes.data() + offset, std::min(piece, bytes.size() - offset));

        // One append can complete several requests, so the reader is advanced until it asks for
        // more bytes. A headComplete step matches neither branch below and simply leads to the
        // next advance.
        for (auto progress = reader.advance(); progress != Progress::needMore; progress = reader.advance())
        {
            if (progress == Progress::failed)
            {
                outcome.failure = reader.failureStatus();
                // Leaves this inner loop; the outer one then ends because the failure is no longer
                // 0.
                break;
            }
            if (progress == Progress::requestComplete)
                outcome.requests.push_back(reader.takeRequest());
        }
    }

    return outcome;
}

TEST(McpHttpRequestReaderTest, RequestsComeWholeHoweverTheBytesArrive)
{
    // Three requests back to back: one with a declared length; one in chunks of 3 and 2 bytes,
    // with a chunk extension and a trailer, giving "abcde"; and one after a stray empty line, with
    // bare line feeds as line ends.
    const std::string bytes = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:9\r\nContent-Length: 5\r\n\r\nhello"
                              "POST /mcp?x=1 HTTP/1.0\r\nTransfer-Encoding: chunked\r\nX-Two:  spaced  \r\n\r\n"
                              "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: t\r\n\r\n"
                              "\r\nGET /mcp HTTP/1.1\nHost: localhost:9\n\n";

    // Pieces of one byte split every line end and chunk size, pieces of seven cut at shifting
    // places, and the full size brings all three requests in one append.
    for (const std::size_t piece : { std::size_t { 1 }, std::size_t { 7 }, bytes.size() })
    {
        SCOPED_TRACE(piece);
        const auto outcome = readAll(bytes, piece);
        ASSERT_EQ(outcome.failure, 0);
        ASSERT_EQ(outcome.requests.size(), 3u);
        EXPECT_EQ(outcome.requests[0].body, "hello");
        EXPECT_EQ(outcome.requests[0].header("HOST"), "127.0.0.1:9");
        EXPECT_TRUE(outcome.requests[0].wantsKeepAlive());
        EXPECT_EQ(outcome.requests[1].target, "/mcp?x=1");
        EXPECT_EQ(outcome.requests[1].body, "abcde");
        EXPECT_EQ(outcome.requests[1].header("x-two"), "spaced");
        EXPECT_FALSE(outcome.requests[1].wantsKeepAlive()) << "HTTP/1.0 without keep-alive";
        EXPECT_EQ(outcome.requests[2].method, "GET");
        EXPECT_EQ(outcome.requests[2].body, "");
    }
}

// Each line is short, so nine of them (H0 to H8) break the limit of 8 headers while the head stays
// well below 256 bytes.
std::string manyHeaders(int count)
{
    std::string headers;
    for (int index = 0; index < count; ++index)
        headers += "H" + std::to_string(index) + ": 1\r\n";
    return headers;
}

TEST(McpHttpRequestReaderTest, UnacceptableRequestsFailWithTheirStatus)
{
    // Chunk sizes are hexadecimal: 200 is 512 bytes, so the first chunk fits in 1000 and the
    // second, making 1024, does not. The long run of f digits exceeds 64 bits and must still give
    // 413 rather than wrap to a small size. The two cases without an end show that a cap applies
    // before the line or head is finished.
    const struct
    {
        const char* label;
        std::string bytes;
        int status;
    } cases[] = {
        { "a head past the cap", "POST /mcp HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n", 431 },
        { "a head without end past the cap", "POST /mcp HTTP/1.1\r\nX: " + std::string(300, 'a'), 431 },
        { "too many headers", "GET /mcp HTTP/1.1\r\n" + manyHeaders(9) + "\r\n", 431 },
        { "a target past the cap", "GET /mcp?" + std::string(300, 'a') + " HTTP/1.1\r\n\r\n", 414 },
        { "a target without end past the cap", "GET /mcp?" + std::string(300, 'a'), 414 },
        { "a declared body past the cap", "POST /mcp HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413 },
        { "a chunked body past the cap", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n200\r\n" + std::string(512, 'x') + "\r\n200\r\n", 413 },
        { "a chunk size past the cap", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffff\r\n", 413 },
        { "both framings", "POST /mcp HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400 },
        { "another coding", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501 },
        { "two lengths", "POST /mcp HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400 },
        { "a signed length", "POST /mcp HTTP/1.1\r\nContent-Length: +3\r\n\r\n", 400 },
        { "a folded header", "POST /mcp HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400 },
        { "a header without colon", "POST /mcp HTTP/1.1\r\nX\r\n\r\n", 400 },
        { "another version", "POST /mcp HTTP/2.0\r\n\r\n", 400 },
        { "no target", "POST HTTP/1.1\r\n\r\n", 400 },
        { "a bad chunk size", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto outcome = readAll(c.bytes, c.bytes.size());
        EXPECT_EQ(outcome.failure, c.status);
        EXPECT_TRUE(outcome.requests.empty());
    }
}

// The head is judged before any body byte is read; the client then waits for "100 Continue".
TEST(McpHttpRequestReaderTest, TheHeadIsReportedBeforeTheBody)
{
    McpHttpRequestReader reader(smallLimits());
    const std::string head = "POST /mcp HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n";
    reader.append(head.data(), head.size());

    // The head is reported as a step of its own although no body byte has arrived, which is the
    // moment a server can answer the Expect header.
    EXPECT_EQ(reader.advance(), Progress::headComplete);
    EXPECT_TRUE(reader.expectsContinue());
    EXPECT_TRUE(reader.bodyPending());
    // The four declared bytes are still missing, so advancing again makes no progress.
    EXPECT_EQ(reader.advance(), Progress::needMore);
    reader.append("ping", 4);
    EXPECT_EQ(reader.advance(), Progress::requestComplete);
    EXPECT_EQ(reader.takeRequest().body, "ping");
    // Taking the request leaves the reader between requests, with nothing of a next one begun.
    EXPECT_FALSE(reader.requestBegun());
}
} // namespace
} // namespace nolk::mcp::test
