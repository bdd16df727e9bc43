// The sequencer's pad table and live-record suppressions as the facade gives them; they live in
// SequencerPlayback, and the block pipeline plays the scheduled events.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

// Pad table ------------------------------------------------------------------------------

bool PadAuditionEngine::publishSequencerPad(int globalPadIndex, const PadAuditionRequest& request)
{
    // Checked first, so an index outside 0 to globalPadCount - 1 costs no preparation.
    if (globalPadIndex < 0 || globalPadIndex >= sequencer::globalPadCount)
        return false;
    auto playback = preparePadPlayback(request);
    // Leaving before setPad keeps the pad's former entry when the new request cannot be prepared.
    if (! playback)
        return false;
    // The instrument is prepared while the playback is still held here, since the next step moves
    // it into the table.
    InstrumentPlayback::prepareInstrument(*playback, externalPluginInsertProcessor(),
                                          mixerGraph.format(deviceFormat.sampleRate()));
    sequencerPlayback.setPad(globalPadIndex, std::move(*playback));
    return true;
}

void PadAuditionEngine::clearSequencerPad(int globalPadIndex)
{
    sequencerPlayback.clearPad(globalPadIndex);
}

// The block pipeline takes the pads once per rendered block and holds them until that block ends,
// so pads published in the middle of a block are heard in a later one at the earliest.
void PadAuditionEngine::publishSequencerPadsSnapshot()
{
    sequencerPlayback.publishPads();
}

void PadAuditionEngine::publishActiveSequencerPatternSnapshot()
{
    sequencerPlayback.publishActiveSnapshot();
}

// Live-record suppression -------------------------------------------------------------------

std::uint64_t PadAuditionEngine::addSequencerPatternEventWithPlaybackSuppression(
    std::uint64_t patternId, int globalPadIndex, std::int64_t tick, const sequencer::PadEventDefaults& defaults,
    std::int64_t suppressUntilTick)
{
    return sequencerPlayback.addEventWithPlaybackSuppression(patternId, globalPadIndex, tick, defaults,
                                                             suppressUntilTick);
}

void PadAuditionEngine::suppressSequencerEventPlaybackUntil(std::uint64_t eventId, std::int64_t untilTick)
{
    sequencerPlayback.suppressUntil(eventId, untilTick);
}

// Stopping the device and loading or clearing the sequencer state drop the suppressions too, so
// none carries over to replaced content.
void PadAuditionEngine::clearSuppressedSequencerEvents()
{
    sequencerPlayback.clearSuppressions();
}

} // namespace nolk::audio
