#pragma once

#include "sequencer/SequencerArrangementEngine.h"

#include <vector>

namespace nolk::sequencer
{

// Reaches the arrangement's records directly, to build states that no edit makes.
struct SequencerArrangementEngineTestAccess
{
    static std::vector<PadLane>& padLanes(SequencerArrangementEngine& engine) { return engine.padLanes; }
    static std::vector<PadClip>& padClips(SequencerArrangementEngine& engine) { return engine.padClips; }
    static std::vector<SequenceBlock>& sequenceBlocks(SequencerArrangementEngine& engine) { return engine.sequenceBlocks; }
    static std::vector<LocalPadPhrase>& localPhrases(SequencerArrangementEngine& engine) { return engine.localPadPhrases; }
};

} // namespace nolk::sequencer
