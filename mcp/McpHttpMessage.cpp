/*
 * Holds the header rules that requests and answers share and turns an answer into bytes. Lookups
 * go through one case-blind name comparison, so callers may spell a header either way. An answer's
 * body is `body` followed by its shared pieces, and the size, the joined text and the written
 * bytes all follow that order, which keeps Content-Length in step with what is sent.
 */
#include "mcp/McpHttpMessage.h"

#include <algorithm>
#include <cctype>

namespace nolk::mcp
{
namespace
{
// The casts to unsigned char are needed because std::tolower is undefined for negative values
// other than EOF, which a plain char above 127 can be.
bool namesEqual(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A comma-separated header value names `token` (in any case).
bool listsToken(std::string_view value, std::string_view token)
{
    std::size_t start = 0;

    // Each pass cuts out one item, trims it and compares it whole: "Upgrade, close" yields
    // "Upgrade" and then "close", while "closed" would not match "close". The last item sets `end`
    // to the size, so `start` becomes size + 1 and the loop ends. An empty value is looked at
    // once, as one empty item.
    while (start <= value.size())
    {
        auto end = value.find(',', start);
        if (end == std::string_view::npos)
            end = value.size();
        auto item = value.substr(start, end - start);
        while (! item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (! item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (namesEqual(item, token))
            return true;
        start = end + 1;
    }

    return false;
}
} // namespace

std::string McpHttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (namesEqual(key, name))
            return value;

    return {};
}

bool McpHttpRequest::hasHeader(std::string_view name) const
{
    return headerCount(name) > 0;
}

int McpHttpRequest::headerCount(std::string_view name) const
{
    return static_cast<int>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& entry) { return namesEqual(entry.first, name); }));
}

bool McpHttpRequest::wantsKeepAlive() const
{
    const auto connection = header("connection");

    if (http10)
        return listsToken(connection, "keep-alive");

    return ! listsToken(connection, "close");
}

void McpHttpResponse::setHeader(std::string name, std::string value)
{
    // A header that is already there keeps its place and its spelling and only gets the new value,
    // so setting one twice does not send it twice.
    for (auto& entry : headers)
    {
        if (namesEqual(entry.first, name))
        {
            entry.second = std::move(value);
            return;
        }
    }

    headers.emplace_back(std::move(name), std::move(value));
}

std::string McpHttpResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (namesEqual(key, name))
            return value;

    return {};
}

void McpHttpResponse::setContent(std::string content, std::string contentType)
{
    body = std::move(content);
    setHeader("Content-Type", std::move(contentType));
}

std::size_t McpHttpResponse::bodySize() const noexcept
{
    auto bytes = body.size();
    for (const auto& piece : bodyPieces)
        bytes += piece->size();
    return bytes;
}

std::string McpHttpResponse::bodyText() const
{
    std::string text;
    text.reserve(bodySize());
    text += body;
    for (const auto& piece : bodyPieces)
        text += *piece;
    return text;
}

void appendHttpResponse(std::string& out, const McpHttpResponse& response, bool keepAlive)
{
    // The 256 bytes are room for the status line and headers; longer ones only make the string
    // grow again.
    out.reserve(out.size() + response.bodySize() + 256);
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += httpReasonPhrase(response.status);
    out += "\r\n";

    // Content-Length and Connection set by a caller are left out, since both are written below
    // from the real body size and from `keepAlive`; passing them on could send two values that
    // disagree.
    for (const auto& [name, value] : response.headers)
        if (! namesEqual(name, "Content-Length") && ! namesEqual(name, "Connection"))
        {
            out += name;
            out += ": ";
            out += value;
            out += "\r\n";
        }

    // A 1xx or 204 answer has no body and names no length.
    if (response.status >= 200 && response.status != 204)
    {
        out += "Content-Length: ";
        out += std::to_string(response.bodySize());
        out += "\r\n";
    }

    // The second line break is the empty line that ends the head, so nothing but the body may be
    // appended after this.
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // The body's pieces are copied once, here, into the connection's buffer, which keeps its
    // room from one answer to the next.
    out += response.body;
    for (const auto& piece : response.bodyPieces)
        out += *piece;
}

const char* httpReasonPhrase(int status) noexcept
{
    switch (status)
    {
        case 100: return "Continue";
        case 200: return "OK";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        // A status missing from the table still gets a phrase, so the result is never null and can
        // be appended directly.
        default: return "Error";
    }
}

} // namespace nolk::mcp
