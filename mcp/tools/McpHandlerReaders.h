#pragma once

// Readers the tool handlers add to those of McpToolArguments: booleans, bounded numbers,
// lenient members of a nested object, absolute paths and the plug-in descriptor an agent names.
// Each returns what it checked or throws ToolError with the sentence the agent reads.
#include "domain/ExternalPluginInsertState.h"
#include "mcp/McpExternalPluginListItem.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::mcp
{

// A JSON true or false; "<name> must be a boolean" for numbers, texts and null.
bool requireBool(const juce::var& arguments, const juce::String& name);

// Any JSON number within the inclusive bounds; "<name> must be a number", then
// "<name> must be between <minimum> and <maximum>" with the bounds in short general notation
// (0.25, 2, 1e+06). NaN never passes.
double requireDouble(const juce::var& arguments, const juce::String& name, double minimum, double maximum);

// The bound as the range message prints it: at most six significant digits, no trailing zeros.
juce::String formatReaderBound(double bound);

// The member's text when the object has it as a string, else empty text (also when `object` is
// no object).
juce::String optionalObjectString(const juce::var& object, const juce::String& name);

// The member as a 32-bit integer when it is a number (a fraction truncated toward zero, the
// value clamped to the 32-bit range), else 0.
std::int32_t optionalObjectInt(const juce::var& object, const juce::String& name);

// A path the handler may act on: the trimmed text must start at the root, else
// "<name> must be an absolute path".
juce::File requireAbsolutePath(const juce::var& arguments, const juce::String& name);

// The descriptor that "plugin" names, read from the object field by field ("padNoteMidi": 0 or
// absent gives 60, other values are held to 36..96). Only a plug-in the host knows may load:
// the object's "identifier" must be among `hostPlugins`, else
// "plugin must name a scanned, enabled plugin: <identifier>"; the answer is the host's
// descriptor with the object's "stateBase64", "sharedInstanceId" and "padNoteMidi".
// Failures in order: missing; "plugin must be an external plugin descriptor object";
// "plugin must contain a valid external plugin descriptor"; the scanned-plug-in message.
domain::ExternalPluginInsertState
    requireExternalPluginObject(const juce::var& arguments,
                                const std::vector<domain::ExternalPluginInsertState>& hostPlugins);

// The enabled rows of the scanned-plug-in list as descriptors for the reader above. A row
// carries the name the list shows, which the descriptor takes as the plug-in's name.
std::vector<domain::ExternalPluginInsertState>
    enabledScannedPluginDescriptors(const std::vector<desktop::McpExternalPluginListItem>& rows);

} // namespace nolk::mcp
