// The sequencer's transport as the rest of the program sees it: play, pause, stop, seek and
// count-in requests, tempo and signature, the song-loop bypass and the state views poll.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/SongLoopLength.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

void PadAuditionEngine::playSequencerTransport()
{
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(transportTiming.transport().getPlayheadTick());
    cancelSequencerCountIn();
    clearSuppressedSequencerEvents();
    transportTiming.transport().play();
}

void PadAuditionEngine::playSequencerTransportFromTick(std::int64_t tick)
{
    const auto from = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(from);
    cancelSequencerCountIn();
    clearSuppressedSequencerEvents();
    transportTiming.transport().playFromTick(from);
}

void PadAuditionEngine::playSequencerTransportWithCountIn(std::int64_t tick)
{
    const auto from = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(from);
    transportTiming.transport().seekToTick(from);
    clearSuppressedSequencerEvents();
    metronome.requestCountIn(from);
}

void PadAuditionEngine::pauseSequencerTransport()
{
    requestRenderAheadFlush();
    cancelSequencerCountIn();
    clearSuppressedSequencerEvents();
    transportTiming.transport().pause();
}

void PadAuditionEngine::stopSequencerTransport()
{
    requestRenderAheadFlush();
    cancelSequencerCountIn();
    clearSuppressedSequencerEvents();
    transportTiming.transport().stop();
}

void PadAuditionEngine::seekSequencerTransportToTick(std::int64_t tick)
{
    const auto to = std::max<std::int64_t>(tick, 0);
    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(to);
    transportTiming.transport().seekToTick(to);
}

void PadAuditionEngine::cancelSequencerCountIn()
{
    metronome.cancelCountIn();
}

// Song loop ------------------------------------------------------------------------------

PadAuditionEngine::SongLoopRange PadAuditionEngine::effectiveSongLoopRange() const
{
    if (songLoopRangeCustom)
        return { songLoopStartTick, std::max(songLoopLengthTicks, minimumSongLoopLengthTicks) };

    const auto layout = songEngine.analyse(patternEngine, arrangementEngine);
    const auto end = layout.contentEndTickExclusive > 0 ? layout.contentEndTickExclusive : layout.songEndTickExclusive;
    // Whole bars of the engine's signature, so that the loop closes on a bar line in 6/8 too.
    return { 0, end > 0 ? sequencer::tickRoundedUpToBarEnd(end, transportTiming.signatureNumerator(),
                                                                        transportTiming.signatureDenominator())
                        : sequencer::defaultBarTicks };
}

bool PadAuditionEngine::updateSequencerSongLoopPlaybackBypassForTick(std::int64_t tick)
{
    const auto at = std::max<std::int64_t>(tick, 0);
    bool bypassed = false;
    if (songLoopEnabled)
    {
        const auto range = effectiveSongLoopRange();
        // A tick right at the loop end is still inside the loop.
        bypassed = range.lengthTicks > 0 && at > range.startTick + range.lengthTicks;
    }
    if (bypassed == songLoopPlaybackBypassed)
        return false;
    songLoopPlaybackBypassed = bypassed;
    return true;
}

void PadAuditionEngine::refreshSequencerSongLoopPlaybackBypassForTick(std::int64_t tick)
{
    if (! updateSequencerSongLoopPlaybackBypassForTick(tick))
        return;
    publishTimelineAudioLoopMode();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSequencerPatternSnapshot();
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
    return transportTiming.transport().getPlayheadTick();
}

double PadAuditionEngine::getSequencerPlayheadTickExactForAudio() const
{
    return transportTiming.transport().getPlayheadTickExactForAudio();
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
    return patternEngine;
}

const sequencer::SequencerPatternEngine& PadAuditionEngine::sequencerPatternEngine() const
{
    return patternEngine;
}

sequencer::SequencerSequenceEngine& PadAuditionEngine::sequencerSequenceEngine()
{
    return sequenceEngine;
}

const sequencer::SequencerSequenceEngine& PadAuditionEngine::sequencerSequenceEngine() const
{
    return sequenceEngine;
}

sequencer::SequencerArrangementEngine& PadAuditionEngine::sequencerArrangement()
{
    return arrangementEngine;
}

const sequencer::SequencerArrangementEngine& PadAuditionEngine::sequencerArrangement() const
{
    return arrangementEngine;
}

sequencer::SequencerArrangementEngine& PadAuditionEngine::getSequencerArrangement()
{
    return arrangementEngine;
}

const sequencer::SequencerArrangementEngine& PadAuditionEngine::getSequencerArrangement() const
{
    return arrangementEngine;
}

// Default sequence -----------------------------------------------------------------------

void PadAuditionEngine::ensureDefaultSequencerSequence()
{
    std::uint8_t number = 0;
    if (sequenceEngine.hasSequence(1))
        number = 1;
    else if (sequenceEngine.getSequenceCount() > 0)
        number = sequenceEngine.getSequenceNumberAt(0);
    else
        number = sequenceEngine.createSequence("SEQUENCE 1");

    if (sequencer::isValidSequenceNumber(number))
        setSequencerPlaybackSequenceNumber(number);
}

} // namespace nolk::audio
