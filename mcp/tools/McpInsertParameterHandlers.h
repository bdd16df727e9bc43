#pragma once

// Bodies of the tools that show what may go into an insert chain (the built-in effect types
// with their parameter layouts, the scanned effect plug-ins), read one channel's chain, and set
// one parameter of a built-in insert by its slot or by its name.
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// {"ok", "effectTypes"}: the 16 assignable types in chooser order, each with its slots.
juce::var internalEffectTypesResult();

ToolHandler getInternalEffectTypes();
// The desktop's effect plug-in list, one object per plug-in; the object is what
// "nolk_replace_external_plugin_insert" takes as "plugin".
ToolHandler getExternalInsertPlugins(desktop::DesktopMcpService& service);
ToolHandler getInsertChain(desktop::DesktopMcpService& service);
// "target", "effectId", "paramIndex" 0..4, "normalized" 0..1.
ToolHandler setInsertParam(desktop::DesktopMcpService& service);
// "target", "effectId", "paramName" (a slot's name in any case, or its paramId), "normalized".
ToolHandler setInternalEffectParam(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
