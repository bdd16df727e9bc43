#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

inline constexpr const char* mcpServerEnabledKey = "mcpServerEnabled";

// The user's switch for the MCP server: off without settings.
bool mcpServerEnabled(const juce::PropertySet* settings);

// Starts the server when it is enabled, and says in exactly one log line what became of it.
void startMcpServerIfEnabled(bool enabled, const std::function<bool()>& start, const std::function<int()>& port);

} // namespace nolk::desktop
