#pragma once

// The small records the track area's hooks and item queries pass around.
#include "desktop/timeline/TimelineBounceSelection.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

// What a selectable timeline item is. A pattern instance is the pad clips of one sequence block
// that come from one source pattern and start at one tick.
enum class TimelineItemKind : std::int32_t
{
    none = 0,
    sequenceBlock = 1,
    patternInstance = 2,
    padClip = 3,
    audioClip = 4,
    midiClip = 5,
};

// One selectable timeline item. Fields its kind does not use are 0.
struct SelectedTimelineItem
{
    TimelineItemKind kind = TimelineItemKind::none;
    std::uint64_t sequenceBlockId = 0;
    std::uint64_t sourcePatternId = 0;
    std::int64_t startTick = 0;
    std::uint64_t padClipId = 0;
    std::uint64_t audioClipId = 0;
    std::uint64_t midiClipId = 0;

    bool operator==(const SelectedTimelineItem&) const = default;

    bool isNone() const noexcept { return kind == TimelineItemKind::none; }
    bool isSequenceBlock() const noexcept { return kind == TimelineItemKind::sequenceBlock; }
    bool isPatternInstance() const noexcept { return kind == TimelineItemKind::patternInstance; }
    bool isPadClip() const noexcept { return kind == TimelineItemKind::padClip; }
    bool isAudioClip() const noexcept { return kind == TimelineItemKind::audioClip; }
    bool isMidiClip() const noexcept { return kind == TimelineItemKind::midiClip; }
    // A pattern instance or one pad clip: both belong to a sequence block.
    bool isPartOfSequenceBlock() const noexcept
    {
        return kind == TimelineItemKind::patternInstance || kind == TimelineItemKind::padClip;
    }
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

// What the LISTEN tool plays, from a tick.
struct TimelineListenRequest
{
    enum Kind : std::int32_t
    {
        none = 0,
        padClips = 1,
        audioClip = 2,
        midiClip = 3,
    };

    Kind kind = none;
    std::int64_t startTick = 0;
    std::vector<std::uint64_t> padClipIds;
    std::uint64_t audioClipId = 0;
    std::uint64_t midiClipId = 0;
};

} // namespace nolk::desktop
