#pragma once

#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::ui
{

// What a "nolkstudio.timeline.audio-clip" drag carries.
struct TimelineAudioClipDragInfo
{
    std::uint64_t audioClipId { 0 };
    juce::String label;
};

// What a "nolkstudio.timeline.bounce" drag carries: a tick range and the selected items.
struct TimelineBounceDragInfo
{
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 };
    std::vector<std::uint64_t> sequenceBlockIds;
    std::vector<std::uint64_t> padClipIds;
    std::vector<std::uint64_t> audioClipIds;
    std::vector<std::uint64_t> midiClipIds;
    juce::String label;
};

// The readers accept a description only when its "type" is exactly the drag's type. Ids and
// ticks are read through their text form, so 64-bit values written as text survive; list
// entries that read as 0 are dropped. An audio clip needs a non-zero id; a bounce needs its
// start below its end and at least one non-empty id list.
std::optional<TimelineAudioClipDragInfo> timelineAudioClipDragInfoFromDescription(const juce::var& description);
std::optional<TimelineBounceDragInfo> timelineBounceDragInfoFromDescription(const juce::var& description);

// The writers: every id and tick as decimal text (a number would lose 64-bit values on the
// way through a var), each list in its given order, empty lists as empty arrays.
juce::var timelineAudioClipDragDescription(std::uint64_t audioClipId, juce::String label);
juce::var timelineBounceDragDescription(const TimelineBounceDragInfo& info);

namespace detail
{
juce::var idArrayToVar(const std::vector<std::uint64_t>& ids);
} // namespace detail

// The render request of a bounce dropped on a pad: the drag's range and all four id lists
// (the MIDI clips too, so a MIDI-only selection does not render silence); muted items stay
// silent.
runtime::TimelineBounceRenderRequest timelineBounceRenderRequestFromDragInfo(const TimelineBounceDragInfo& info);

} // namespace nolk::ui
