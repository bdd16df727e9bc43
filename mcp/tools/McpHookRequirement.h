#pragma once

// What the tool handlers share around the desktop's hooks.
#include "mcp/ToolError.h"

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// The hook itself; ToolError with the tool's "unavailable" text when the desktop left it unset.
template <typename Hook>
const Hook& requireHook(const Hook& hook, const char* unavailableText)
{
    if (! hook)
        throw ToolError(unavailableText);
    return hook;
}

// A settings hook's answer judged: {"ok": false} becomes a ToolError with its "error" text when
// it has that member, else `rejection`; anything else (also without "ok") is the tool's answer.
juce::var judgeHookAnswer(const juce::var& answer, const char* rejection);

} // namespace nolk::mcp
