#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// "mcp-server.json", through which agents find the endpoint and its token. It is a secret:
// its folder is made private (0700) and the file is written 0600 into a new temporary file
// and renamed over the old one, so a link planted at its name is replaced, never written
// through.
class McpDiscoveryFile
{
public:
    explicit McpDiscoveryFile(juce::File location);

    const juce::File& location() const noexcept { return file; }

    // {"transport": "http", "url", "port", "token"} in the multi-line form with CR LF line
    // breaks and no byte-order mark. False when it could not be written.
    bool write(int port, const juce::String& token) const;
    // Removes the file (a link at its name goes, its target stays).
    void remove() const;

private:
    juce::File file;
};

// "http://127.0.0.1:<port>/mcp".
juce::String mcpEndpointUrl(int port);

} // namespace nolk::mcp
