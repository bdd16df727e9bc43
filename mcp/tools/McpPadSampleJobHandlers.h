#pragma once

// Bodies of the pad sample job tools (truncate, normalize, analyse, resample, stretch), each an
// edit the session runs in the background under one project undo gesture, of the job status
// reader, and of the synchronous sample tempo edit.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// Each answers the job record at once: "running" while the session works, or the finished
// record when the session refused or had nothing to do.
ToolHandler truncatePad(desktop::DesktopMcpService& service);
ToolHandler normalizePad(desktop::DesktopMcpService& service);
ToolHandler analyzePadSample(desktop::DesktopMcpService& service);
ToolHandler resamplePad(desktop::DesktopMcpService& service);
// "targetBeats" 0.25..256, read after the pad's sample is found.
ToolHandler stretchPad(desktop::DesktopMcpService& service);

// "bpm" 20..320 as the sample's analysed tempo; step "Change BPM to <bpm> for <pad>".
ToolHandler setPadSampleBpm(desktop::DesktopMcpService& service);
// "jobId": the job's record; "Unknown jobId" for an id never issued.
ToolHandler getJobStatus(desktop::DesktopMcpService& service);

// The tempo as the step name writes it: one decimal, or the short form near a whole number
// (120, 120.04, 99.5, 120.1).
juce::String stepBpmText(double bpm);

} // namespace nolk::mcp::handlers
