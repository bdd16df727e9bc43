#pragma once

// The tool list that clients must be shown, as written by hand in tests/mcp/golden.
#include "tests/support/BuildPaths.h"

#include <juce_core/juce_core.h>

namespace nolk::test
{

// `mcpTestsFolder` is tests/mcp of the source tree (the SDK client's parent folder).
inline juce::var loadMcpCatalogueGolden(const juce::File& mcpTestsFolder)
{
    return juce::JSON::parse(
        mcpTestsFolder.getChildFile("golden").getChildFile("tools-list.golden.json").loadFileAsString());
}

inline juce::var loadMcpCatalogueGolden()
{
    return loadMcpCatalogueGolden(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE).getParentDirectory());
}

} // namespace nolk::test
