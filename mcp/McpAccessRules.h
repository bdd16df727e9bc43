#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::mcp
{

// Browser origins that may reach the endpoint: the loopback host by name or address, over
// plain http, with or without a port. An empty origin (no browser) is judged by token alone.
bool isAllowedOrigin(const std::string& origin);

// Only this machine may talk to the server: the listening socket is bound to 127.0.0.1, and
// a peer address outside 127.0.0.0/8 is refused all the same.
bool isLoopbackPeer(const std::string& remoteAddress);

// The Authorization header names exactly this bearer token. The scheme is matched as
// written, then the length, then the bytes in constant time.
bool authorizationMatchesToken(const std::string& authorization, const juce::String& token);

} // namespace nolk::mcp
