// The sequencer's transport as the rest of the program sees it: play, pause, stop, seek and
// count-in requests, tempo and signature, the song-loop bypass and the state views poll.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

// The transport starts last, once the loop bypass, the count-in and the suppressions are settled
// for the new run.
void PadAuditionEngine::playSequencerTransport()
{
    requestRenderAheadFlush();
    // Playing goes on from where the playhead stands, so the bypass is judged there. The tick is
    // rounded down: a playhead at 959.7 is judged as 959.
    refreshSequencerSongLoopPlaybackBypassForTick(getSequencerPlayheadTick());
    metronome.cancelCountIn();
    sequencerPlayback.clearSuppressions();
    sequencerPlayback.transportStarting();
    transportTiming.transport().play();
}

void PadAuditionEngine::playSequencerTransportFromTick(std::int64_t tick)
{
    // A negative tick starts at the song's beginning: -480 becomes 0. The clamped value serves
    // both the bypass and the transport, so the two agree on the starting point.
    const auto from = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(from);
    metronome.cancelCountIn();
    sequencerPlayback.clearSuppressions();
    sequencerPlayback.transportStarting();
    transportTiming.transport().playFromTick(from);
}

// Does all that a normal start does except start the transport: it only moves the transport to the
// tick and leaves the start to the count-in.
void PadAuditionEngine::playSequencerTransportWithCountIn(std::int64_t tick)
{
    const auto from = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(from);
    transportTiming.transport().seekToTick(from);
    sequencerPlayback.clearSuppressions();
    // The count-in starts the transport from the audio thread.
    sequencerPlayback.transportStarting();
    // Requested last, because the audio thread can act on it from here on; the seek, the bypass
    // and the cleared suppressions have to be in place by then.
    metronome.requestCountIn(from);
}

// The loop bypass is not refreshed here, since no new position is chosen; playSequencerTransport
// does so when playing resumes.
void PadAuditionEngine::pauseSequencerTransport()
{
    requestRenderAheadFlush();
    // A count-in left running would start the transport after the user had paused it.
    metronome.cancelCountIn();
    sequencerPlayback.clearSuppressions();
    sequencerPlayback.transportStopping();
    transportTiming.transport().pause();
}

// Takes the same steps as a pause up to the last call, so any difference in where the playhead
// ends up comes from the transport's stop.
void PadAuditionEngine::stopSequencerTransport()
{
    requestRenderAheadFlush();
    metronome.cancelCountIn();
    sequencerPlayback.clearSuppressions();
    sequencerPlayback.transportStopping();
    transportTiming.transport().stop();
}

// Neither starts nor stops anything: a count-in and the suppressions are left as they are, unlike
// in the play, pause and stop requests.
void PadAuditionEngine::seekSequencerTransportToTick(std::int64_t tick)
{
    const auto to = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    // Refreshed for the target tick and before the move, so that the loop decision already fits
    // the new position when the transport gets there.
    refreshSequencerSongLoopPlaybackBypassForTick(to);
    transportTiming.transport().seekToTick(to);
}

// Song loop ------------------------------------------------------------------------------

void PadAuditionEngine::refreshSequencerSongLoopPlaybackBypassForTick(std::int64_t tick)
{
    sequencerPlayback.refreshLoopBypassForTick(tick);
}

// Tempo and signature --------------------------------------------------------------------

void PadAuditionEngine::setSequencerTempoBpm(double bpm)
{
    transportTiming.transport().setTempoBpm(bpm);
}

double PadAuditionEngine::getSequencerTempoBpm() const
{
    return transportTiming.transport().getTempoBpm();
}

// The signature is held by transportTiming itself, while the tempo goes to the transport inside
// it. The result is passed on so that the caller can tell whether the signature was taken.
bool PadAuditionEngine::setSequencerSignature(int numerator, int denominator)
{
    return transportTiming.setSignature(numerator, denominator);
}

int PadAuditionEngine::getSequencerSignatureNumerator() const
{
    return transportTiming.signatureNumerator();
}

int PadAuditionEngine::getSequencerSignatureDenominator() const
{
    return transportTiming.signatureDenominator();
}

// Views ----------------------------------------------------------------------------------

bool PadAuditionEngine::isSequencerTransportPlaying() const
{
    return transportTiming.transport().isPlaying();
}

std::int64_t PadAuditionEngine::getSequencerPlayheadTick() const
{
    // Floor rounds down on both sides of zero, where a bare cast would round towards it: 12.9
    // gives 12 and -0.25 gives -1, not 0.
    return static_cast<std::int64_t>(std::floor(sequencerPlayback.playheadTick()));
}

// The value getSequencerPlayheadTick rounds down, with its fraction kept for callers that place
// things between ticks.
double PadAuditionEngine::getSequencerPlayheadTickExactForAudio() const
{
    return sequencerPlayback.playheadTick();
}

std::int64_t PadAuditionEngine::getSequencerHeardPlayheadTick() const
{
    // Rounded down in the same way as getSequencerPlayheadTick, so that the two can be compared
    // tick for tick.
    return static_cast<std::int64_t>(std::floor(sequencerPlayback.heardPlayheadTick()));
}

// Asks the transport directly, whereas getSequencerPlayheadTick goes through sequencerPlayback;
// one should not be swapped for the other without checking both.
std::int64_t PadAuditionEngine::getSequencerTransportTick() const
{
    return transportTiming.transport().getPlayheadTick();
}

sequencer::TransportUiSnapshot PadAuditionEngine::getSequencerTransportUiSnapshot() const
{
    return transportTiming.transport().getUiSnapshot();
}

bool PadAuditionEngine::isSequencerCountInActive() const
{
    return metronome.isCountInActive();
}

std::int64_t PadAuditionEngine::getSequencerCountInRemainingTicks() const
{
    return metronome.countInRemainingTicks();
}

// Accessors ------------------------------------------------------------------------------

sequencer::SequencerPatternEngine& PadAuditionEngine::sequencerPatternEngine()
{
    return sequencerPlayback.patterns();
}

const sequencer::SequencerPatternEngine& PadAuditionEngine::sequencerPatternEngine() const
{
    return sequencerPlayback.patterns();
}

sequencer::SequencerSequenceEngine& PadAuditionEngine::sequencerSequenceEngine()
{
    return sequencerPlayback.sequences();
}

const sequencer::SequencerSequenceEngine& PadAuditionEngine::sequencerSequenceEngine() const
{
    return sequencerPlayback.sequences();
}

sequencer::SequencerArrangementEngine& PadAuditionEngine::sequencerArrangement()
{
    return sequencerPlayback.arrangement();
}

const sequencer::SequencerArrangementEngine& PadAuditionEngine::sequencerArrangement() const
{
    return sequencerPlayback.arrangement();
}

// Returns the same object as sequencerArrangement, so an edit through either name is seen through
// the other.
sequencer::SequencerArrangementEngine& PadAuditionEngine::getSequencerArrangement()
{
    return sequencerPlayback.arrangement();
}

const sequencer::SequencerArrangementEngine& PadAuditionEngine::getSequencerArrangement() const
{
    return sequencerPlayback.arrangement();
}

} // namespace nolk::audio
