/*
 * Decides whether a request may reach the MCP server, from its Origin, Host, peer address and
 * Authorization header. Each check is a separate function that looks at one value and keeps no
 * state, so a caller has to combine them. isAllowedHost is hostRefusal reduced to a yes or no,
 * which keeps the decision and its explanation from drifting apart.
 */
#include "mcp/McpAccessRules.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace nolk::mcp
{

namespace
{
// ":" and a port 1..65535 of at most five digits, or nothing.
bool isPortSuffix(std::string_view text)
{
    if (text.empty())
        return true;

    // Six characters are the colon and five digits. This limit also keeps the sum below at 99999
    // or less, so the int cannot overflow.
    if (text.front() != ':' || text.size() < 2 || text.size() > 6)
        return false;

    int port = 0;

    for (const char c : text.substr(1))
    {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + (c - '0');
    }

    return port >= 1 && port <= 65535;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter too: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

bool isAllowedOrigin(const std::string& origin)
{
    const std::string_view text(origin);

    // The prefix alone is not enough: a longer name that merely begins with localhost leaves a
    // remainder without a leading colon, which isPortSuffix refuses.
    for (const std::string_view allowed : { std::string_view("http://127.0.0.1"), std::string_view("http://localhost") })
        if (text.starts_with(allowed) && isPortSuffix(text.substr(allowed.size())))
            return true;

    return false;
}

bool isAllowedHost(const std::string& host, int port)
{
    return hostRefusal(host, port).isEmpty();
}

juce::String hostRefusal(const std::string& host, int port)
{
    const std::string_view text(host);
    // An IPv6 address holds colons of its own: the port follows its closing bracket.
    const auto bracketEnd = text.starts_with('[') ? text.find(']') : std::string_view::npos;
    const auto colon = text.rfind(':');
    // In "[::1]" the last colon is at 2 and the bracket at 4, so there is no port; in "[::1]:8080"
    // the colon at 5 follows the bracket and the name is "[::1]".
    const bool hasPort = colon != std::string_view::npos && (bracketEnd == std::string_view::npos || colon > bracketEnd);
    const auto name = hasPort ? text.substr(0, colon) : text;

    if (name != "127.0.0.1" && name != "[::1]" && ! equalsIgnoringCase(name, "localhost"))
        return "Forbidden host";

    const auto listening = std::to_string(port);

    // Compared as text, so "08080" does not match 8080. A host without a port is refused as well.
    if (hasPort && port > 0 && text.substr(colon + 1) == listening)
        return {};

    const auto named = hasPort ? text.substr(colon + 1) : std::string_view();
    // Only one to five digits are repeated in the message; other text from the header is
    // described, not echoed.
    const bool namedIsNumber = ! named.empty() && named.size() <= 5
                               && std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto what = namedIsNumber ? "names port " + juce::String(std::string(named))
                                    : juce::String(hasPort ? "names no valid port" : "names no port");

    return "Forbidden host: the Host header " + what + ", but this server listens on port " + juce::String(listening);
}

bool isLoopbackPeer(const std::string& remoteAddress)
{
    in_addr address {};

    // inet_pton returns 1 only for dotted IPv4 text, so an IPv6 peer, even "::1", gives false.
    if (::inet_pton(AF_INET, remoteAddress.c_str(), &address) != 1)
        return false;

    return (ntohl(address.s_addr) >> 24) == 127u;
}

bool authorizationMatchesToken(const std::string& authorization, const juce::String& token)
{
    constexpr std::string_view scheme = "Bearer ";
    const std::string expected = token.toStdString();

    // An empty token refuses everyone; otherwise a header with the scheme and nothing after it
    // would match.
    if (expected.empty() || ! std::string_view(authorization).starts_with(scheme))
        return false;

    const std::string_view presented = std::string_view(authorization).substr(scheme.size());

    // The lengths must agree first, since sodium_memcmp reads that many bytes from both sides. Its
    // running time does not show where the first difference lies.
    return presented.size() == expected.size()
           && ::sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

} // namespace nolk::mcp
