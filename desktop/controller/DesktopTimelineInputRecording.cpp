/*
 * Records armed audio tracks while the song records and turns the result into timeline clips.
 * syncTimelineInputRecordingState compares the transport with the recorder, then starts or
 * finishes a take where the two disagree. Finishing stops the recorder and first offers the result
 * to the live bounce. If that declines, each track's take is split into its stretches, imported,
 * and the older clip material underneath is cut away, all inside one undo gesture. The take and
 * stretch files are collected in one list and deleted at the end, whether or not the imports
 * succeeded.
 */
#include "desktop/controller/DesktopTimelineInputRecording.h"

#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "runtime/TransportState.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{

void deleteFiles(const std::vector<juce::File>& files)
{
    for (const auto& file : files)
        if (file.existsAsFile())
            file.deleteFile();
}

// Copies frames [first, first + count) of a take into a file of its own.
bool writeTakeRange(const juce::File& take, const juce::File& destination, std::int64_t first, std::int64_t count)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released input stream; passing true has the stream deleted if it
    // cannot be read as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(take.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    std::unique_ptr<juce::OutputStream> stream = destination.createOutputStream(32768);
    if (stream == nullptr)
        return false;
    // createWriterFor takes the stream over only on success, so the unique_ptr must keep it until
    // the null check has passed; releasing it earlier would leak it on failure.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), reader->sampleRate, reader->numChannels, static_cast<int>(reader->bitsPerSample), {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioReader(*reader, first, count);
}

} // namespace

DesktopTimelineInputRecording::DesktopTimelineInputRecording(Ports portsToUse) : ports(std::move(portsToUse))
{
}

juce::String DesktopTimelineInputRecording::takeClipName(juce::Time finishedAt)
{
    return finishedAt.formatted("REC %H.%M.%S");
}

// Beats per minute times 96 ticks per beat, over 60 seconds, rounded to the nearest tick: 48000
// samples at 48000 Hz and 120 BPM give 192. A rate or tempo of zero or less gives 0, which makes
// the later punch-out cut nothing.
std::int64_t DesktopTimelineInputRecording::takeLengthTicks(double tempoBpm, std::int64_t samples, double sampleRate)
{
    if (sampleRate <= 0.0 || tempoBpm <= 0.0)
        return 0;
    return static_cast<std::int64_t>(
        std::llround(tempoBpm * static_cast<double>(samples) * 96.0 / (sampleRate * 60.0)));
}

std::vector<DesktopTimelineInputRecorder::TargetSpec> DesktopTimelineInputRecording::armedTargets() const
{
    std::vector<DesktopTimelineInputRecorder::TargetSpec> targets;
    for (const auto trackId : ports.armedAudioTrackIds()) // a set: ascending ids
    {
        DesktopTimelineInputRecorder::TargetSpec target;
        target.audioTrackId = trackId;
        target.sourceId = ports.audioTrackInputSourceId(trackId);
        target.channelCount = target.sourceId.startsWith("device-mono:") ? 1 : 2;
        targets.push_back(target);
    }
    return targets;
}

void DesktopTimelineInputRecording::syncTimelineInputRecordingState()
{
    auto& recorder = ports.recorder;
    // Repeated calls are harmless: with the transport not recording, only a running recorder is
    // finished, and with it recording, a running recorder is left alone.
    if (!runtime::TransportState::fromSnapshot(ports.session.getTransportSnapshot()).isRecording())
    {
        if (! recorder.isRecording())
            return;
        finishTimelineInputRecording();
        ports.syncTimelineHardwareInputState();
        ports.publishDiagnosticsSessionState();
        return;
    }

    // Recording a pattern or a sequence records no timeline audio.
    if (recorder.isRecording() || ! ports.session.getActivePlaybackTarget().isSong())
        return;
    const auto targets = armedTargets();
    if (targets.empty())
        return;

    // An input error stops the take only when hardware channels are required; with none required,
    // the recorder starts despite it.
    const auto inputError = ports.syncTimelineHardwareInputState();
    if (inputError.isNotEmpty() && ports.requiredHardwareInputChannelCount() > 0)
    {
        showTimelineRecordingError(inputError);
        return;
    }

    const auto folder = ports.session.getStagingRoot().getChildFile("recordings");
    if (! recorder.start(folder, ports.deviceSampleRate(), targets))
    {
        juce::Logger::writeToLog("Nolk Studio timeline recording: failed to start input recorder");
        showTimelineRecordingError(juce::String(recorder.getLastError()));
    }
    ports.publishDiagnosticsSessionState();
}

void DesktopTimelineInputRecording::showTimelineRecordingError(const juce::String& message)
{
    ports.showProblem("Recording failed", message.isNotEmpty() ? message : "Timeline recording could not start.");
}

// Gives the first lane whose outputRouteId is the track, or 0 for none, in which case the import
// is given the track's id in place of a lane.
std::uint64_t DesktopTimelineInputRecording::laneOfTrack(std::uint64_t trackId)
{
    auto& arrangement = ports.sequencer.sequencerArrangement();
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == trackId)
            return lane->audioLaneId;
    return 0;
}

std::vector<DesktopTimelineInputRecording::TakePiece>
DesktopTimelineInputRecording::piecesOf(const DesktopTimelineInputRecorder::Result& result,
                                        const DesktopTimelineInputRecorder::TrackResult& track,
                                        std::vector<juce::File>& writtenFiles) const
{
    const auto& stretches = result.stretches;
    // One stretch or none needs no splitting: the take's own file is the piece, placed at the
    // stretch's tick, or at the result's start tick when there are no stretches.
    if (stretches.size() <= 1)
        return { { track.file, stretches.empty() ? result.startTick : stretches.front().startTick,
                   result.totalSamples } };

    // A transport stop and restart while recording: each stretch plays at its own tick.
    std::vector<TakePiece> pieces;
    for (size_t index = 0; index < stretches.size(); ++index)
    {
        // A stretch ends where the next begins, the last at totalSamples: first frames 0 and 48000
        // in a take of 120000 give pieces of 48000 and 72000. A stretch without frames is skipped.
        const auto first = stretches[index].firstFrame;
        const auto end = index + 1 < stretches.size() ? stretches[index + 1].firstFrame : result.totalSamples;
        if (end <= first)
            continue;
        const auto file = track.file.getParentDirectory().getNonexistentChildFile(
            track.file.getFileNameWithoutExtension() + "-stretch", ".wav", false);
        // Listed before writing, so that a partly written file is still deleted by the caller.
        writtenFiles.push_back(file);
        if (writeTakeRange(track.file, file, first, end - first))
            pieces.push_back({ file, stretches[index].startTick, end - first });
    }
    return pieces;
}

void DesktopTimelineInputRecording::finishTimelineInputRecording()
{
    // The recorder is stopped before anything else, as its result feeds both paths. When the live
    // bounce accepts it, this returns without opening a gesture or deleting a file.
    auto result = ports.recorder.stop();
    if (ports.handOverToLiveBounce && ports.handOverToLiveBounce(result))
        return;

    std::vector<juce::File> files;
    for (const auto& track : result.tracks)
        files.push_back(track.file);
    if (! result.hasAudio || result.tracks.empty())
    {
        deleteFiles(files);
        return;
    }

    const auto name = takeClipName(ports.now());
    const auto tempo = ports.sequencer.getSequencerTempoBpm();
    // Opened before the first import, so every track's clips and cuts fall into one undo step; it
    // is cancelled below if nothing was imported.
    ports.beginUndoGesture(undoStepName);
    bool imported = false;
    bool punched = false;
    for (const auto& track : result.tracks)
    {
        auto lane = laneOfTrack(track.audioTrackId);
        std::set<std::uint64_t> takeClips;
        for (const auto& piece : piecesOf(result, track, files))
        {
            const auto import = ports.session.importAudioFileToSongTimeline(
                piece.file, piece.startTick, ports.sequencer, lane, lane == 0 ? track.audioTrackId : 0, name);
            juce::Logger::writeToLog("Nolk Studio timeline recording: import track=" + juce::String(track.audioTrackId)
                                     + " source=" + track.sourceId + " lane=" + juce::String(lane)
                                     + " peak=" + juce::String(track.peak, 4, false)
                                     + " sampleRate=" + juce::String(result.sampleRate, 1, false)
                                     + " succeeded=" + (import.ok ? "yes" : "no")
                                     + (import.message.isNotEmpty() ? " error=" + import.message : juce::String()));
            if (! import.ok)
            {
                if (import.message.isNotEmpty())
                    ports.showImportError(import.message);
                // The other pieces and tracks are still tried, and nothing is cut for this one.
                continue;
            }
            // Only what a take that arrived covers is cut, and never the takes themselves.
            imported = true;
            // Collected across the track's stretches: after a restart at an earlier tick their
            // ranges can overlap, and a later piece must not cut an earlier one.
            takeClips.insert(import.audioClipId);
            // The import may have been given no lane, so the one it reports is used for the cut
            // and for the track's remaining stretches.
            lane = import.audioLaneId;
            // The call stands left of the || so that it still runs once punched is true.
            punched = punchOutTimelineRecordingRange(
                          lane, piece.startTick,
                          piece.startTick + takeLengthTicks(tempo, piece.samples, result.sampleRate), takeClips)
                      || punched;
        }
    }

    if (punched)
        ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
    if (imported)
        ports.finishUndoGesture({});
    else
        ports.cancelUndoGesture();
    // Waits for the last import, because a piece can be the take file itself.
    deleteFiles(files);
}

bool DesktopTimelineInputRecording::punchOutTimelineRecordingRange(std::uint64_t laneId, std::int64_t startTick,
                                                                   std::int64_t endTick,
                                                                   const std::set<std::uint64_t>& keptClipIds)
{
    if (laneId == 0 || endTick <= startTick)
        return false;

    // Holds plain values rather than clip pointers, so the deletions below do not depend on
    // entries they may change.
    struct RangeToDelete
    {
        std::uint64_t clipId;
        std::int64_t fromTick, toTick, fromSample, toSample;
    };
    auto& arrangement = ports.sequencer.sequencerArrangement();
    std::vector<RangeToDelete> ranges;
    for (int index = 0; index < arrangement.getAudioClipCountForLane(laneId); ++index)
    {
        const auto* clip = arrangement.getAudioClipForLaneAt(laneId, index);
        if (clip == nullptr || keptClipIds.count(clip->audioClipId) > 0)
            continue;
        const auto start = clip->timelineStartTick;
        const auto length = clip->timelineLengthTicks;
        // Ranges are half-open: a clip that ends exactly at startTick or begins at endTick is left
        // whole.
        if (start >= endTick || start + length <= startTick)
            continue;
        const auto fromTick = std::max(start, startTick);
        const auto toTick = std::min(start + length, endTick);
        // Maps a tick to a source sample in proportion to the clip's length. For a clip at tick
        // 96, 192 ticks long, with 96000 source samples from 0, a take over 192 to 384 cuts ticks
        // 192 to 288, which are samples 48000 to 96000.
        const auto sampleAt = [&](std::int64_t tick) {
            if (length <= 0 || clip->sourceLengthSamples <= 0)
                return clip->sourceStartSample;
            const auto fraction = juce::jlimit(0.0, 1.0, static_cast<double>(tick - start) / static_cast<double>(length));
            return clip->sourceStartSample
                   + static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(clip->sourceLengthSamples)));
        };
        ranges.push_back({ clip->audioClipId, fromTick, toTick, sampleAt(fromTick), sampleAt(toTick) });
    }

    // The lane's clip list is edited only after it was walked.
    bool changed = false;
    for (const auto& range : ranges)
    {
        std::uint64_t newClipId = 0;
        // Deletion comes first in the ||, so an earlier success does not skip the remaining
        // ranges.
        changed = arrangement.deleteAudioClipRangeAtPositions(range.clipId, range.fromTick, range.toTick,
                                                              range.fromSample, range.toSample, newClipId)
                  || changed;
    }
    return changed;
}

} // namespace nolk::desktop
