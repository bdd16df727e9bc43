#pragma once

// What the song timeline's track area draws of the arrangement, item by item: each block and clip
// with everything its drawing reads from the sequencer (its record, its label, the pads of its
// pattern instance, the events it shows, the asset it plays), and the patterns whose events and
// length the linked pad clips show. Two of them tell which stretches of the song look different,
// so that a sequencer change draws only those again.
#include "desktop/timeline/TimelineArrangementViewModel.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/PadEvent.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequenceBlock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
class SequencerPatternEngine;
} // namespace nolk::sequencer

namespace nolk::desktop
{

// Ticks [start, end) of the song timeline.
struct TimelineTickRange
{
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const TimelineTickRange&) const = default;
};

class TimelineDrawnArrangement
{
public:
    static TimelineDrawnArrangement of(const TimelineArrangementViewModel& model,
                                       const sequencer::SequencerArrangementEngine& arrangement,
                                       const sequencer::SequencerPatternEngine& patterns);

    // The stretches covered by items drawn differently here than in `earlier`: changed ones as
    // they were and as they are, new ones and gone ones; in no order, possibly overlapping.
    std::vector<TimelineTickRange> rangesDrawnDifferentlyFrom(const TimelineDrawnArrangement& earlier) const;

private:
    using Record =
        std::variant<sequencer::SequenceBlock, sequencer::PadClip, sequencer::AudioClip, sequencer::MidiClip>;

    struct Item
    {
        TimelineTickRange range;
        Record record;
        std::string label;
        std::vector<std::int32_t> lanes;
        // A local pad clip's events; a linked one shows its pattern's (`shownPattern`).
        std::vector<sequencer::PadEvent> events;
        std::uint64_t shownPattern = 0;
        std::optional<sequencer::AudioAssetMetadata> asset;

        bool operator==(const Item&) const = default;
    };
    using Key = std::pair<DesktopTimelineItemKind, std::uint64_t>;

    std::map<Key, Item> items;
    // Patterns are immutable values: another object is another content.
    std::map<std::uint64_t, std::shared_ptr<const sequencer::Pattern>> shownPatterns;
};

} // namespace nolk::desktop
