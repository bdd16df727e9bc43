#pragma once

#include "sequencer/ContentIdentity.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::sequencer
{

// The arrangement as a value to keep: each list's records in runs held as immutable shared
// parts, with the grid and the id counters. Values kept one after another share every run an
// edit between them left as it was, so a kept value costs what changed, not the song.
struct ArrangementEngineValue
{
    template <typename Record>
    using Runs = std::vector<std::shared_ptr<const std::vector<Record>>>;

    Runs<PadLane> padLanes;
    Runs<PadClip> padClips;
    Runs<SequenceBlock> sequenceBlocks;
    Runs<LocalPadPhrase> localPadPhrases;
    Runs<AudioAssetMetadata> audioAssets;
    Runs<AudioLane> audioLanes;
    Runs<AudioClip> audioClips;
    Runs<MidiClip> midiClips;
    SongTimelineGrid timelineGrid { SongTimelineGrid::Sixteenth };
    // Lanes, clips, blocks, local phrases, local events, audio lanes, audio clips, MIDI clips,
    // MIDI notes: the ids each hands out next.
    std::array<std::uint64_t, 9> nextIds {};
};

// Keeps an arrangement as values, each sharing the runs of the value kept before it that read
// the same. One thread at a time.
class ArrangementEngineValueKeeper
{
public:
    // The engine's content now; the last value itself while the engine's stamp is the one it
    // was kept at.
    std::shared_ptr<const ArrangementEngineValue> keep(const SequencerArrangementEngine& engine);

    // Replaces the engine's content with the value's, as loading the text written from it
    // would: the lane and block id lists made again from the records, one revision step.
    static void restore(const ArrangementEngineValue& value, SequencerArrangementEngine& engine);

private:
    std::shared_ptr<const ArrangementEngineValue> last;
    ContentStamp lastStamp;
};

} // namespace nolk::sequencer
