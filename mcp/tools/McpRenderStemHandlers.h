#pragma once

// Bodies of the song render tools and of the stem separation tools. The renders are the
// service's own operations, unchecked for freshness since they only write files; the
// separation job lives in the desktop, which the handlers reach through its three stem hooks
// and whose answers they return unchanged.
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// Every argument goes to DesktopMcpService::prepareSongMasterRender, every message comes back;
// staged, so that the render and its conversion run on the worker that waits for the call.
ToolHandler renderSongMaster(desktop::DesktopMcpService& service);
// The same with DesktopMcpService::prepareSongStemsRender.
ToolHandler renderSongStems(desktop::DesktopMcpService& service);

// One type bound under "nolk_separate_timeline_stem" and its alias
// "nolk_request_stem_separation", so both names always run the same body; it never learns which
// name the call used. Reads "expectedGeneration", "stem" (one of the nine stem ids, trimmed and
// lower-cased), the clip selection, "importBackTrack" (true) in that order, and only then asks
// for the hook: an agent learns what is wrong with its call even in a host that cannot separate.
struct SeparateTimelineStemHandler
{
    desktop::DesktopMcpService* service;

    juce::var operator()(const juce::var& arguments) const;
};

// "nolk_cancel_stem_separation": ignores its arguments and cancels the host's current job.
struct CancelStemSeparationHandler
{
    desktop::DesktopMcpService* service;

    juce::var operator()(const juce::var& arguments) const;
};

// "jobId" (optional text, "" for the host's current job) after the hook's own check.
ToolHandler getStemSeparationJob(desktop::DesktopMcpService& service);
ToolHandler cancelStemSeparationJob(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
