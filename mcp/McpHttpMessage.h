#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolk::mcp
{

// One HTTP request as the endpoint reads it. Header names are kept in lower case.
struct McpHttpRequest
{
    std::string method;
    std::string target;
    bool http10 = false;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;

    // The first value of a header (its name in any case), empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // How many times a header appears.
    int headerCount(std::string_view name) const;
    // The connection stays open after the answer: HTTP/1.1 unless "Connection: close", HTTP/1.0
    // only with "Connection: keep-alive".
    bool wantsKeepAlive() const;
};

// One HTTP answer; Content-Length and Connection are added when it is written.
struct McpHttpResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The rest of the body after `body`: text shared with whoever wrote it, sent as it stands.
    std::vector<std::shared_ptr<const std::string>> bodyPieces;
    // The server closes the connection after this answer.
    bool closeConnection = false;

    void setHeader(std::string name, std::string value);
    std::string header(std::string_view name) const;
    void setContent(std::string content, std::string contentType);
    std::size_t bodySize() const noexcept;
    // The whole body in one text.
    std::string bodyText() const;
};

// The answer's bytes on the wire, appended to `out` (a connection's output buffer): status
// line, headers, Content-Length, Connection, body.
void appendHttpResponse(std::string& out, const McpHttpResponse& response, bool keepAlive);

// The reason phrase of a status the endpoint answers with.
const char* httpReasonPhrase(int status) noexcept;

} // namespace nolk::mcp
