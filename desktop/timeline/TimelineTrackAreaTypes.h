#pragma once

// The small records the track area's hooks and item queries pass around.
#include "desktop/timeline/TimelineBounceSelection.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

// One selectable timeline item: kind 0 none, 1 sequence block, 2 pattern instance, 3 pad clip,
// 4 audio clip, 5 MIDI clip. Fields a kind does not use are 0.
struct SelectedTimelineItem
{
    std::int32_t kind = 0;
    std::uint64_t sequenceBlockId = 0;
    std::uint64_t sourcePatternId = 0;
    std::int64_t startTick = 0;
    std::uint64_t padClipId = 0;
    std::uint64_t audioClipId = 0;
    std::uint64_t midiClipId = 0;

    bool operator==(const SelectedTimelineItem&) const = default;
};

// A note the instrument track under recording holds right now, drawn into its MIDI clip.
struct TimelineMidiNotePreview
{
    std::uint64_t midiClipId = 0;
    std::uint64_t trackId = 0;
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;
    std::int32_t key = 0;
    std::int32_t velocity = 0;

    bool operator==(const TimelineMidiNotePreview&) const = default;
};

// A recording input a track can take: its id ("device:0", ...) and what the menu shows.
struct RecordingInputSourceChoice
{
    juce::String id;
    juce::String label;
};

// A choice of the instrument-track input menus: an id and its label.
struct TimelineInputChoice
{
    juce::String id;
    juce::String label;
};

// What the LISTEN tool plays: kind 1 pad clips, 2 an audio clip, 3 a MIDI clip, from a tick.
struct TimelineListenRequest
{
    std::int32_t kind = 0;
    std::int64_t startTick = 0;
    std::vector<std::uint64_t> padClipIds;
    std::uint64_t audioClipId = 0;
    std::uint64_t midiClipId = 0;
};

} // namespace nolk::desktop
