#include "mcp/tools/StemSeparationHandlers.h"

#include "mcp/ToolError.h"

namespace nolk::mcp
{

// Both bodies are still to come; until then they refuse as every unwritten tool does, the shared
// one under the name its alias stands for.
juce::var SeparateTimelineStemHandler::operator()(const juce::var&) const
{
    throw ToolError("Tool is not implemented yet: nolk_separate_timeline_stem");
}

juce::var CancelStemSeparationHandler::operator()(const juce::var&) const
{
    throw ToolError("Tool is not implemented yet: nolk_cancel_stem_separation");
}

} // namespace nolk::mcp
