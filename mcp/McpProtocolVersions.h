#pragma once

#include <array>
#include <string_view>

namespace nolk::mcp
{

// The protocol versions the server speaks, newest first; "initialize" offers the newest unless
// the client asks for another of these.
inline constexpr const char* latestProtocolVersion = "2025-06-18";
inline constexpr std::array<std::string_view, 3> supportedProtocolVersions { "2025-06-18", "2025-03-26",
                                                                               "2024-11-05" };

inline bool isSupportedProtocolVersion(std::string_view version)
{
    for (const auto supported : supportedProtocolVersions)
        if (version == supported)
            return true;
    return false;
}

// JSON-RPC batches belong to 2025-03-26 alone. A request without the MCP-Protocol-Version
// header is taken as 2025-03-26, as the protocol says.
inline bool protocolVersionAllowsBatches(std::string_view headerValue)
{
    return headerValue.empty() || headerValue == "2025-03-26";
}

} // namespace nolk::mcp
