// Sequencer commands on the tempo, the signature and what the transport plays.

#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioRules.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <cmath>
#include <vector>

namespace nolk::runtime
{

namespace
{
// Changes the tempo, the signature and the pattern or sequence that the transport plays, keeping
// the engine and the project in agreement. A tempo change goes to the engine, then to the project,
// then to the audio clips on the timeline, and last to the song snapshot if a song is the playback
// target. The setters compare with the previous state, so that repeating a choice normally
// succeeds without marking the state dirty.
constexpr double sameTempoWithin = 0.001;
} // namespace

// Gives clips that follow the tempo a new length in ticks, as the same audio covers more or less
// music at another tempo: two seconds span four quarter notes at 120 BPM but two at 60.
void ProjectSession::retimeTimelineAudioClipsForTempo(SessionSequencerEngine& engine, double tempoBpm)
{
    auto& arrangement = engine.sequencerArrangement();

    // Collected first, then set with one sort of the song.
    std::vector<sequencer::SequencerArrangementEngine::AudioClipTimelineLength> updates;
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
    {
        const auto* clip = arrangement.getAudioClipAt(i);
        // Clips with holdTempo keep their tick length, and a clip without source samples has
        // nothing to measure.
        if (clip == nullptr || clip->audioClipId == 0 || clip->holdTempo || clip->sourceLengthSamples <= 0)
            continue;

        sequencer::AudioAssetMetadata metadata;
        // Written as a negated comparison so that a sample rate that is not a number is turned
        // away together with zero and negative ones.
        if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata) || ! (metadata.sourceSampleRate > 0.0))
            continue;

        // The clip's own window, not the whole asset, is what has to fit the music.
        domain::AudioSampleMetadata window;
        window.sampleRate = metadata.sourceSampleRate;
        window.numChannels = metadata.numChannels;
        window.lengthInSamples = clip->sourceLengthSamples;
        const auto ticks = timelineAudioLengthTicks(window, tempoBpm);
        // A result of 0 would leave the clip without length, so the old one is kept; unchanged
        // lengths are not sent.
        if (ticks != 0 && ticks != clip->timelineLengthTicks)
            updates.push_back({ clip->audioClipId, ticks });
    }

    arrangement.setAudioClipTimelineLengths(updates);
}

bool ProjectSession::setSequencerTempoBpm(SessionSequencerEngine& engine, double bpm)
{
    // Tempos less than 0.001 BPM apart count as equal: with the engine at 120, a request for
    // 120.0005 does not touch it.
    const bool engineDiffers = std::abs(engine.getSequencerTempoBpm() - bpm) >= sameTempoWithin;
    if (engineDiffers)
        engine.setSequencerTempoBpm(bpm);

    // Read back from the engine, so that the project and the clips follow the tempo it really
    // holds and not merely the one asked for.
    const double tempo = engine.getSequencerTempoBpm();
    // Both sides must already agree before the work is skipped. With the engine at 120 but the
    // project at 100, a request for 120 still goes on to update the project.
    if (! engineDiffers && std::abs(project.tempo() - tempo) < sameTempoWithin)
        return true;

    if (! project.setTempo(tempo))
        return false;

    // Clips that follow the tempo keep their place in the music; held ones keep their speed.
    retimeTimelineAudioClipsForTempo(engine, tempo);
    // Comes after the retiming so that the refreshed song snapshot can take in the new clip
    // lengths.
    if (project.activePlaybackTarget().isSong())
        engine.refreshSequencerPlaybackSongSnapshot();

    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::setSequencerSignature(SessionSequencerEngine& engine, int numerator, int denominator)
{
    if (engine.getSequencerSignatureNumerator() == numerator && engine.getSequencerSignatureDenominator() == denominator)
        return true;
    if (! engine.setSequencerSignature(numerator, denominator))
        return false;
    if (project.activePlaybackTarget().isSong())
        engine.refreshSequencerPlaybackSongSnapshot();
    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::setSequencerActivePattern(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    // Read before the setter runs, since the comparison below needs the old pattern.
    const auto previous = engine.getSequencerPlaybackPatternId();
    if (! engine.setSequencerActivePatternId(patternId))
        return false;

    const bool synced = syncPatternWithActiveSequence(engine, patternId);
    // Choosing the same pattern again still counts as a change if the sync altered something.
    // Otherwise the call succeeds without a mark.
    if (patternId != previous || synced)
        markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::setSequencerPlaybackSequence(SessionSequencerEngine& engine, std::uint8_t number,
                                                  bool markUnchanged, bool preservePlayingSong)
{
    if (! engine.sequencerSequenceEngine().hasSequence(number))
        return false;

    // A playing song keeps playing; the sequence is only chosen for editing.
    if (preservePlayingSong && shouldPreservePlayingSongPlaybackTarget(engine))
    {
        // The sequence is not handed to the engine on this path; markUnchanged only decides
        // whether the state is marked.
        if (markUnchanged)
            markSequencerStateDirty(engine, withoutPatternResync);
        return true;
    }

    const auto previous = engine.getSequencerPlaybackSequenceNumber();
    if (! engine.setSequencerPlaybackSequenceNumber(number))
        return false;

    const auto sequenceNumber = domain::SequenceNumber::from(number);
    // Tried even when the number equals the previous one, because the playback target may have
    // been the song until now. A number that SequenceNumber does not accept leaves the target as
    // it was.
    const bool targetChanged =
        sequenceNumber.has_value() && setActivePlaybackTarget(domain::PlaybackTarget::sequence(*sequenceNumber));
    // The mark is skipped only when the caller does not insist on it and neither the number nor
    // the target changed.
    if (! markUnchanged && number == previous && ! targetChanged)
        return true;

    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::setSequencerPlaybackPattern(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    const auto previous = engine.getSequencerPlaybackPatternId();
    if (! engine.setSequencerPlaybackPatternId(patternId))
        return false;
    if (patternId != previous)
        markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::clearSequencerPlaybackPattern(SessionSequencerEngine& engine)
{
    // Having no playback pattern is already the wanted result, so that case succeeds too, without
    // a mark.
    if (engine.getSequencerPlaybackPatternId() != 0)
    {
        engine.clearSequencerPlaybackPattern();
        markSequencerStateDirty(engine, withoutPatternResync);
    }
    return true;
}

} // namespace nolk::runtime
