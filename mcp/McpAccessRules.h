#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::mcp
{

// Browser origins that may reach the endpoint, matched whole: "http://127.0.0.1" or
// "http://localhost", optionally with ":" and a port. An empty origin (no browser) is judged
// by token alone.
bool isAllowedOrigin(const std::string& origin);

// The Host header names this server as a local client reaches it: 127.0.0.1, localhost or
// [::1] (the name in any case), with the server's port. Any other name is a page of another
// site whose name was made to point here (DNS rebinding).
bool isAllowedHost(const std::string& host, int port);

// Why a Host header is refused, for the 403 answer: "Forbidden host" for a name that is not
// this machine's, and for a local name with another port (a client configured for an earlier
// port, or a tunnel that forwards another one) which port was named and which one listens.
// Empty when the header is allowed.
juce::String hostRefusal(const std::string& host, int port);

// Only this machine may talk to the server: the listening socket is bound to 127.0.0.1, and
// a peer address outside 127.0.0.0/8 is refused all the same.
bool isLoopbackPeer(const std::string& remoteAddress);

// The Authorization header names exactly this bearer token. The scheme is matched as
// written, then the length, then the bytes in constant time.
bool authorizationMatchesToken(const std::string& authorization, const juce::String& token);

} // namespace nolk::mcp
