#pragma once

// The song-timeline selections tools name by id lists or by a track and a range, checked
// against the live arrangement, and the forwarding of UI-only tools to the desktop.
#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::mcp
{

using DesktopToolHook = std::function<juce::var(const juce::String& action, const juce::var& arguments)>;

// The hook's reply to the action, unchanged, unless it is an object whose "ok" is the boolean
// false: then a ToolError with its "error" text, or `failed` when that is empty or missing.
// An empty hook fails with `unavailable`.
juce::var forwardToDesktopTool(const DesktopToolHook& hook, const juce::String& action, const juce::var& arguments,
                               const char* unavailable, const char* failed);

// The items named by "sequenceBlockIds", "padClipIds", "audioClipIds" and "midiClipIds", with
// the range from the earliest start to the latest end among them. Throws ToolError when none
// is named, one is unknown or the range is empty.
runtime::TimelineBounceRenderRequest timelineBounceRequestFromArgs(
    const juce::var& arguments, const sequencer::SequencerArrangementEngine& arrangement);

// The audio clips to separate: those named by "audioClipIds" (read as a bounce request), or
// those of "audioTrackId" that overlap the range given as "range" or as top-level "startTick"
// and "endTick". Throws ToolError.
runtime::TimelineBounceRenderRequest stemSeparationRequestFromArgs(
    const juce::var& arguments, const sequencer::SequencerArrangementEngine& arrangement,
    const std::function<bool(std::uint64_t audioTrackId)>& audioTrackExists);

// The first audio lane, in lane order, that plays into the track; 0 when none does.
std::uint64_t firstTimelineAudioLaneIdForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                               std::uint64_t audioTrackId);

} // namespace nolk::mcp
