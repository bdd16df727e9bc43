/*
 * Sorts a settings hook's answer into a tool result or a thrown ToolError.
 */
#include "mcp/tools/McpHookRequirement.h"

namespace nolk::mcp
{

juce::var judgeHookAnswer(const juce::var& answer, const char* rejection)
{
    auto* object = answer.getDynamicObject();
    if (object == nullptr)
        return answer;

    // An "ok" that is no boolean, such as the number 0, is no refusal.
    const auto* ok = object->getProperties().getVarPointer("ok");
    if (ok == nullptr || ! ok->isBool() || static_cast<bool>(*ok))
        return answer;

    if (const auto* error = object->getProperties().getVarPointer("error"))
        throw ToolError(error->toString().toStdString());

    throw ToolError(rejection);
}

} // namespace nolk::mcp
