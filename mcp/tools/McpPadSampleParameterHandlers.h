#pragma once

// Bodies of the tools that change how a sampled pad plays (pitch, trigger mode, envelope,
// region) and where its chop slices lie, set by hand or from the transient analysis. Each edit
// is one project undo step; everything it checks, it checks before the step opens.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "semitones" -24..24; step "Change PITCH".
ToolHandler setPadPitch(desktop::DesktopMcpService& service);
// "triggerMode" exactly "one_shot" or "gate"; step "Change TYPE to SHOT|GATE for <pad>".
ToolHandler setPadTriggerMode(desktop::DesktopMcpService& service);
// The five envelope values 0..1, the three fractions together at most 1.
ToolHandler setPadAdsr(desktop::DesktopMcpService& service);
// "startNormalized" below "endNormalized", both 0..1.
ToolHandler setPadRegion(desktop::DesktopMcpService& service);
// Up to 64 positions in [0, 1), sanitized to the sample's resolution; an unchanged set is not
// stored again.
ToolHandler setPadChop(desktop::DesktopMcpService& service);
// Read-only: the transient analysis with "sensitivity" 0.55, "minSliceMs" 80 and "maxSlices"
// 32 unless given.
ToolHandler analyzePadWaveform(desktop::DesktopMcpService& service);
// The analysis's recommended cues as the pad's chop, mode detect.
ToolHandler chopPadByTransients(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
