#pragma once

// One project undo step around one session operation that may refuse. The gesture must open
// (else the frame's refusal, before any change). A refusal changed nothing, so the gesture is
// dropped without putting the project back: the model generation stays where it was. A throw
// after an accepted operation restores the project as the frame does.
#include "mcp/DesktopMcpService.h"
#include "mcp/ToolError.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::mcp
{

template <typename Operation, typename Answer>
juce::var runRefusableProjectEdit(desktop::DesktopMcpService& service, const juce::String& stepName,
                                  const std::string& rejection, Operation&& operation, Answer&& answer)
{
    auto gesture = service.beginProjectEdit(stepName);
    bool accepted = false;
    try
    {
        accepted = operation();
    }
    catch (...)
    {
        gesture.cancelAndRestore();
        throw;
    }
    if (! accepted)
    {
        gesture.cancel();
        throw ToolError(rejection);
    }
    try
    {
        auto result = answer();
        gesture.finish();
        return result;
    }
    catch (...)
    {
        gesture.cancelAndRestore();
        throw;
    }
}

} // namespace nolk::mcp
