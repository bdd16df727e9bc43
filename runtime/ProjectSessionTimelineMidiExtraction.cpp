// Audio clips of the song timeline turned into MIDI notes on new instrument tracks.
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetStore.h"
#include "runtime/TimelineAudioMidiExtractionAnalysis.h"
#include "runtime/TimelineAudioMidiExtractionRules.h"
#include "runtime/TimelineAudioRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <utility>

namespace nolk::runtime
{

namespace
{
constexpr const char* clipNotAvailable = "Selected audio clip is not available.";

// Fills in the clip id and the message only; the other fields keep the defaults of the result
// type.
TimelineAudioMidiExtractionCommitResult refused(std::uint64_t audioClipId, juce::String message)
{
    TimelineAudioMidiExtractionCommitResult result;
    result.audioClipId = audioClipId;
    result.message = std::move(message);
    return result;
}

// What the analysis depended on: where the clip sits and what it plays. Lane, gain, pan,
// fades, hold-tempo and mute may change meanwhile.
bool playsTheSameAudio(const sequencer::AudioClip& now, const sequencer::AudioClip& then)
{
    // The comparison is exact: a clip moved by a single tick while the analysis ran no longer
    // matches, and the commit refuses its notes.
    return now.audioAssetId == then.audioAssetId && now.timelineStartTick == then.timelineStartTick
           && now.timelineLengthTicks == then.timelineLengthTicks && now.sourceStartSample == then.sourceStartSample
           && now.sourceLengthSamples == then.sourceLengthSamples && now.reverse == then.reverse;
}
} // namespace

// First of three steps: prepare takes a snapshot of the clip and its file, analyse works on that
// snapshot, and commit checks it against the present state before writing notes. Failures are told
// through errorMessage, and valid is set only once each check has passed.
TimelineAudioMidiExtractionSource ProjectSession::prepareTimelineAudioClipMidiExtraction(
    SessionSequencerEngine& engine, std::uint64_t audioClipId, TimelineAudioMidiExtractionMode mode) const
{
    TimelineAudioMidiExtractionSource source;
    source.audioClipId = audioClipId;
    source.mode = mode;
    // Stamped here and compared in the commit, which is how a model change during the analysis is
    // noticed.
    source.modelGeneration = revision.modelGeneration();

    const auto& arrangement = engine.sequencerArrangement();
    // An id of 0 stands for no clip and is not looked up.
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip(audioClipId) : nullptr;
    if (clip == nullptr || clip->sourceLengthSamples <= 0 || clip->timelineLengthTicks <= 0)
    {
        source.errorMessage = clipNotAvailable;
        return source;
    }

    sequencer::AudioAssetMetadata asset;
    // The window is checked by subtraction, which cannot overflow as adding start and length
    // could; a negative start is ruled out before it. With an asset of 1000 samples and a start of
    // 400, a length of 600 passes and 601 is refused.
    if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, asset) || asset.sourceLengthSamples <= 0
        || clip->sourceStartSample < 0 || clip->sourceLengthSamples > asset.sourceLengthSamples - clip->sourceStartSample)
    {
        source.errorMessage = "Selected audio clip has invalid source data.";
        return source;
    }

    const auto file = packageLocations.assetStore().resolveAsset(asset.asset);
    if (! file.existsAsFile())
    {
        source.errorMessage = "Selected audio clip source file is not available.";
        return source;
    }

    source.valid = true;
    // Copied by value, so later edits in the arrangement do not reach the snapshot and the commit
    // has something to compare with.
    source.clip = *clip;
    source.sourceFile = file;
    // The render name is a std::string and is read as UTF-8, so that names with non-ASCII
    // characters survive.
    source.clipName = juce::String::fromUTF8(timelineAudioClipRenderName(asset, *clip).c_str());
    return source;
}

// Uses nothing of the session but its arguments, and takes the source by value, so the analysis
// does not depend on the arrangement. The cancel flag may be null, as in the direct extraction
// below.
TimelineAudioMidiExtractionAnalysisResult ProjectSession::analyzeTimelineAudioClipToMidi(
    TimelineAudioMidiExtractionSource source, std::atomic<bool>* cancelFlag)
{
    return analyzeTimelineAudioMidiExtractionSource(source, cancelFlag);
}

// Refuses in a fixed order: cancelled, invalid source, failed analysis, changed project, changed
// clip, no notes. All of these come before the first change, so the rollback further down only has
// to deal with the new track.
TimelineAudioMidiExtractionCommitResult ProjectSession::commitTimelineAudioClipMidiExtraction(
    SessionSequencerEngine& engine, const TimelineAudioMidiExtractionSource& source,
    TimelineAudioMidiExtractionAnalysisResult result)
{
    const auto clipId = source.audioClipId;
    // Asked first, so that a cancelled run is reported as cancelled even if it also has no success
    // or no notes.
    if (result.cancelled || source.cancelled)
        return refused(clipId, "Audio MIDI extraction was cancelled.");
    if (! source.valid)
        return refused(clipId, source.errorMessage.isNotEmpty() ? source.errorMessage : juce::String(clipNotAvailable));
    if (! result.success)
        return refused(clipId, result.message.isNotEmpty() ? result.message
                                                           : juce::String("Could not extract MIDI from the audio clip."));
    if (source.modelGeneration != revision.modelGeneration())
        return refused(clipId, "Project changed while audio MIDI extraction was running.");

    auto& arrangement = engine.sequencerArrangement();
    // Looked up again by id because the clip may have been deleted or altered since the snapshot
    // was taken.
    const auto* clip = arrangement.findAudioClip(clipId);
    if (clip == nullptr || ! playsTheSameAudio(*clip, source.clip))
        return refused(clipId, "Selected audio clip changed while extraction was running.");
    if (result.notes.empty())
        return refused(clipId, noExtractableNotesMessage(source.mode));

    // Start and length are copied out now, so nothing below depends on the clip pointer once
    // tracks and clips are added to the arrangement.
    const auto clipStart = clip->timelineStartTick;
    const auto clipLength = clip->timelineLengthTicks;

    std::uint64_t trackId = 0;
    if (! createInstrumentTrackForSongTimeline(engine, trackId))
        return refused(clipId, "Could not create an instrument track for extracted MIDI.");
    renameAudioTrack(trackId, "EXTRACTED MIDI " + juce::String(timelineAudioMidiExtractionModeName(source.mode)));

    const auto midiClipId = arrangement.createMidiClip(trackId, clipStart, clipLength);
    // The instrument track was made only for this clip. It is removed again, so a refusal does not
    // leave an empty track behind.
    if (midiClipId == 0)
    {
        deleteAudioTrackFromSongTimeline(engine, trackId);
        return refused(clipId, "Could not create a MIDI clip for extracted notes.");
    }

    std::int32_t written = 0;
    for (const auto& note : result.notes)
    {
        // Note ticks count from the start of the clip. In a clip of 960 ticks, a note at -20 is
        // moved to 0 with its length kept, and one at 960 or later is skipped because no room is
        // left for it.
        const auto start = std::clamp<std::int64_t>(note.startTick, 0, clipLength);
        if (start >= clipLength)
            continue;
        // A note without a length gets one tick, which fits since start is below the clip length.
        // Others are cut at the clip's end: start 900 and length 200 in 960 ticks leave 60.
        const auto length = note.lengthTicks <= 0 ? std::int64_t { 1 } : std::min(note.lengthTicks, clipLength - start);
        // The arrangement takes song ticks, so the clip start is added back: clip start 1920 and
        // note start 900 give 2820. A return of 0 means the note was not written, and it is not
        // counted.
        if (arrangement.addMidiClipNote(midiClipId, clipStart + start, length, note.key, note.velocity) != 0)
            ++written;
    }
    // Notes may all have been skipped or turned down. The track goes in that case as well, since
    // it would hold an empty clip.
    if (written == 0)
    {
        deleteAudioTrackFromSongTimeline(engine, trackId);
        return refused(clipId, "Detected notes could not be written to the MIDI clip.");
    }

    markSequencerStateDirty(engine, withoutPatternResync);

    TimelineAudioMidiExtractionCommitResult committed;
    committed.success = true;
    committed.audioClipId = clipId;
    committed.instrumentTrackId = trackId;
    committed.midiClipId = midiClipId;
    // Counts the notes that were written, which can be fewer than the analysis found.
    committed.noteCount = written;
    return committed;
}

// Runs the three steps in one blocking call, with no way to cancel. The commit still makes its own
// checks, so both routes follow the same rules.
TimelineAudioMidiExtractionCommitResult ProjectSession::extractTimelineAudioClipToInstrumentTrack(
    SessionSequencerEngine& engine, std::uint64_t audioClipId, TimelineAudioMidiExtractionMode mode)
{
    const auto source = prepareTimelineAudioClipMidiExtraction(engine, audioClipId, mode);
    if (! source.valid)
        return refused(0, source.errorMessage.isNotEmpty() ? source.errorMessage : juce::String(clipNotAvailable));

    auto analysed = analyzeTimelineAudioClipToMidi(source, nullptr);
    if (! analysed.success)
        return refused(0, analysed.message.isNotEmpty() ? analysed.message
                                                        : juce::String("Could not extract MIDI from the audio clip."));

    return commitTimelineAudioClipMidiExtraction(engine, source, std::move(analysed));
}

} // namespace nolk::runtime
