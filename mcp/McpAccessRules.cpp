#include "mcp/McpAccessRules.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <string_view>

namespace nolk::mcp
{

bool isAllowedOrigin(const std::string& origin)
{
    const std::string_view text(origin);
    return text == "http://127.0.0.1" || text == "http://localhost" || text.starts_with("http://127.0.0.1:")
           || text.starts_with("http://localhost:");
}

bool isLoopbackPeer(const std::string& remoteAddress)
{
    in_addr address {};

    if (::inet_pton(AF_INET, remoteAddress.c_str(), &address) != 1)
        return false;

    return (ntohl(address.s_addr) >> 24) == 127u;
}

bool authorizationMatchesToken(const std::string& authorization, const juce::String& token)
{
    constexpr std::string_view scheme = "Bearer ";
    const std::string expected = token.toStdString();

    if (expected.empty() || ! std::string_view(authorization).starts_with(scheme))
        return false;

    const std::string_view presented = std::string_view(authorization).substr(scheme.size());

    return presented.size() == expected.size()
           && ::sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

} // namespace nolk::mcp
