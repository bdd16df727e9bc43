// The sequencer state as one JSON document (SequencerStateDocument), loaded by committing a
// document checked all through, and cleared back to an empty sequencer.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/SequencerStateDocument.h"
#include "audio/engine/SequencerStateTextWriter.h"
#include "audio/engine/SequencerStateValue.h"
#include "sequencer/JsonTextWriter.h"

namespace nolk::audio
{

namespace
{
// Stops the transport and everything the sequencer plays, before its content is replaced.
void stopPlaybackForStateChange(RenderAheadWorker& renderAhead, MetronomeAndCountIn& metronome,
                                SequencerPlayback& playback, TransportTiming& timing, TimelineClipPlayback& clips)
{
    renderAhead.requestFlush();
    metronome.cancelCountIn();
    playback.clearSuppressions();
    playback.transportStopping();
    timing.transport().stop();
    playback.clearPattern();
    playback.clearSequence();
    clips.reset();
}
} // namespace

// Saving -------------------------------------------------------------------------------------

namespace
{
// The playhead is stored where it is heard, so that a looping song loads inside its loop.
SequencerStateDocument::Transport transportOf(const TransportTiming& timing, std::int64_t playheadTick)
{
    return { timing.transport().getTempoBpm(), timing.signatureNumerator(), timing.signatureDenominator(),
             playheadTick };
}
} // namespace

juce::var PadAuditionEngine::saveSequencerState() const
{
    return SequencerStateDocument::write(sequencerPlayback, transportOf(transportTiming, getSequencerPlayheadTick()));
}

domain::SharedText PadAuditionEngine::saveSequencerStateText(SequencerStateTextWriter& writer) const
{
    return writer.write(sequencerPlayback, transportOf(transportTiming, getSequencerPlayheadTick()));
}

std::shared_ptr<const SequencerStateValue> PadAuditionEngine::keepSequencerState(SequencerStateValueKeeper& keeper) const
{
    return keeper.keep(sequencerPlayback, transportOf(transportTiming, getSequencerPlayheadTick()));
}

std::string PadAuditionEngine::saveSequencerStateJson() const
{
    return sequencer::writeJsonText(saveSequencerState(), sequencer::JsonLayout::multiLine);
}

// Loading ------------------------------------------------------------------------------------

bool PadAuditionEngine::loadSequencerStateJson(const std::string& text)
{
    if (text.empty())
    {
        clearSequencerState();
        return true;
    }
    // A refused text leaves the engine as it is.
    juce::var parsed;
    if (! SequencerStateDocument::parse(text, parsed))
        return false;
    return loadSequencerState(parsed);
}

bool PadAuditionEngine::loadSequencerState(const juce::var& state)
{
    // Everything is read and checked before anything changes, so a refused document leaves
    // the transport, the playback source and the content as they were.
    auto loaded = SequencerStateDocument::read(state);
    if (loaded == nullptr)
        return false;
    commitSequencerState(std::move(loaded));
    return true;
}

void PadAuditionEngine::loadSequencerStateValue(const SequencerStateValue& value)
{
    commitSequencerState(SequencerStateDocument::restore(value));
}

void PadAuditionEngine::commitSequencerState(std::unique_ptr<SequencerStateDocument::Contents> loaded)
{
    stopPlaybackForStateChange(renderAhead, metronome, sequencerPlayback, transportTiming, timelineClips);

    sequencerPlayback.adopt(std::move(loaded->patterns), std::move(loaded->sequences), std::move(loaded->arrangement),
                            loaded->song);
    transportTiming.setSignature(loaded->transport.signatureNumerator, loaded->transport.signatureDenominator);
    transportTiming.transport().setTempoBpm(loaded->transport.bpm);

    requestRenderAheadFlush();
    refreshSequencerSongLoopPlaybackBypassForTick(loaded->transport.playheadTick);

    sequencerPlayback.playStoredSource(loaded->sequenceNumber, loaded->patternId);

    requestRenderAheadFlush();
    metronome.cancelCountIn();
    sequencerPlayback.clearSuppressions();
    // Joined into one request, the audio thread applies both at its next block: stopped at
    // the stored playhead.
    transportTiming.transport().stop();
    transportTiming.transport().seekToTick(loaded->transport.playheadTick);
}

void PadAuditionEngine::clearSequencerState()
{
    stopPlaybackForStateChange(renderAhead, metronome, sequencerPlayback, transportTiming, timelineClips);

    sequencerPlayback.clearContent();
    transportTiming.transport().setTempoBpm(SequencerStateDocument::defaultTempoBpm);
    transportTiming.setSignature(4, 4);
    sequencerPlayback.playDefaultSource();
}

// Diagnostics --------------------------------------------------------------------------------

sequencer::SequencerValidationResult PadAuditionEngine::validateSequencerStateForDebug() const
{
    return sequencerPlayback.validate(sequencer::SequencerValidationProfile::ArrangementTimeline);
}

sequencer::SequencerValidationResult PadAuditionEngine::validateSequencerArrangementTimelineForDebug() const
{
    return validateSequencerStateForDebug();
}

sequencer::SequencerValidationResult PadAuditionEngine::validateSequencerSequenceSongForDebug() const
{
    return sequencerPlayback.validate(sequencer::SequencerValidationProfile::SequenceSong);
}

} // namespace nolk::audio
