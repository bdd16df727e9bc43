#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/AudioAssetImporter.h"
#include "domain/AudioSampleSource.h"
#include "domain/AutomationParameterDescriptor.h"
#include "domain/InsertEffectChain.h"
#include "domain/MixerChannelState.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "project/ProjectOperationResult.h"
#include "runtime/AssetRemovalAtSave.h"
#include "runtime/AudioImportPreparation.h"
#include "runtime/HeldLiveRecordings.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/OrderedListenerList.h"
#include "runtime/PadSampleAnalysisTypes.h"
#include "runtime/PadSampleEditState.h"
#include "runtime/PadSampleJobTypes.h"
#include "runtime/PadSampleReplacementResult.h"
#include "runtime/ProjectOperationGate.h"
#include "runtime/ProjectRevision.h"
#include "runtime/ProjectSelection.h"
#include "runtime/SampleAnalysisAudio.h"
#include "runtime/SampleAnalysisAudioReading.h"
#include "runtime/SendReturnMixes.h"
#include "runtime/SequencerTextSource.h"
#include "runtime/SessionAudioImporter.h"
#include "runtime/SessionJobQueue.h"
#include "runtime/SessionPackageLocations.h"
#include "runtime/SessionSequencerEngine.h"
#include "runtime/TimelineAudioChannelSeparationResult.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineAudioImportResult.h"
#include "runtime/TimelineAudioMidiExtraction.h"
#include "runtime/TimelineAudioStretchJob.h"
#include "runtime/TimelineAudioStretchJobs.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/TimelineExportRenderJob.h"
#include "runtime/TimelineExportRenderRequest.h"
#include "runtime/TimelineTrackDuplicateResult.h"
#include "runtime/TransportState.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolk::audio
{
struct MixerRoutingSnapshot;
struct OfflineArrangementRun;
class PadAuditionEngine;
struct SequencerStateValue;
struct ZeroCrossingResolution;
}

namespace nolk::project
{
class ProjectDocument;
}

namespace nolk::sequencer
{
struct PadEventDefaults;
enum class TimingDivision : std::int32_t;
}

namespace nolk::runtime
{

class PadSampleEditEngine;
class PadSampleJobBody;
struct PadSampleJobHandBack;
struct PadSampleJobInput;

// The one live project of the running application. Every change goes through here on the
// message thread: a change marks the project dirty, advances the model generation and tells
// the listeners before the call returns.
class ProjectSession
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void projectSelectionChanged(ProjectSession&) {}
        virtual void projectPadTrackChanged(ProjectSession&, domain::PadTrackId) {}
        virtual void projectPlaybackTargetChanged(ProjectSession&) {}
        virtual void projectTransportChanged(ProjectSession&) {}
        virtual void projectModelChanged(ProjectSession&) {}
        virtual void projectSequencerChanged(ProjectSession&) {}
        virtual void projectMixerChanged(ProjectSession&) {}
        virtual void projectMixerParametersChanged(ProjectSession& session) { projectMixerChanged(session); }
        virtual void projectInsertEffectParametersChanged(ProjectSession& session, MixerInsertTarget,
                                                          const std::string&, int)
        {
            projectMixerParametersChanged(session);
        }
        virtual void projectAutomationChanged(ProjectSession& session) { projectModelChanged(session); }
        virtual void projectOperationChanged(ProjectSession&) {}
        virtual void projectAudioPanicTriggered(ProjectSession&) {}
    };

    // One held live-recorded note.
    using ActiveSequencerRecording = HeldLiveRecording;

    // `library` gives the project library and the work folder the staging root lies under.
    explicit ProjectSession(domain::ProjectModel model, project::ProjectLibraryService library = {});
    // Clears the liveness flag, then drains the job queue (see drainJobs).
    ~ProjectSession();

    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    // --- Reading ---------------------------------------------------------------------------
    const domain::ProjectModel& getProject() const noexcept { return project; }
    std::uint32_t getModelGeneration() const noexcept { return revision.modelGeneration(); }
    // Advances each time a project replaces the current one (new, load, or a whole-project
    // restore), before the listeners hear of it: a model change that leaves it unchanged only
    // edited the project in place.
    std::uint32_t getWholeProjectReplacementCount() const noexcept { return revision.wholeProjectReplacementCount(); }
    std::uint32_t getRegionSnapGeneration() const noexcept { return padSampleEdits.regionSnapGeneration(); }
    bool isDirty() const noexcept { return revision.isDirty(); }
    bool hasCurrentProjectLocation() const;
    const juce::File& getCurrentProjectLocation() const noexcept { return packageLocations.package(); }
    std::string getCurrentProjectDisplayName() const { return project.name(); }
    bool isProjectOperationInProgress() const noexcept { return projectOperations.isInProgress(); }
    const project::ProjectOperationResult& getLastProjectOperationResult() const noexcept
    {
        return projectOperations.lastResult();
    }
    juce::File getStagingRoot() const { return packageLocations.stagingRoot(); }
    // The folder asset references resolve under: the saved package, else the staging root.
    juce::File currentAssetRoot() const;
    domain::PlaybackTarget getActivePlaybackTarget() const { return project.activePlaybackTarget(); }
    std::int32_t getTransportSnapshot() const noexcept { return transport.getSnapshot(); }
    const ProjectSelection& getSelection() const noexcept { return selection; }
    const std::vector<domain::MidiMapping>& midiMappings() const noexcept { return project.midiMappings(); }
    const domain::MixerChannelState& sendAReturnMixState() const noexcept { return sendReturnMixes.state(0); }
    const domain::MixerChannelState& sendBReturnMixState() const noexcept { return sendReturnMixes.state(1); }
    const project::ProjectLibraryService& libraryService() const noexcept { return library; }

    // --- Queries: pointers into the live model, valid until its containers change ---------
    const domain::GroupModel* findGroup(domain::GroupId id) const;
    const domain::GroupModel* selectedGroup() const { return findGroup(selection.groupId); }
    const domain::PadTrackModel* findPadTrack(const domain::PadTrackId& id) const;
    const domain::PadTrackModel* selectedPadTrack() const { return findPadTrack(selection.padTrackId); }
    const domain::AudioTrackModel* findAudioTrack(std::uint64_t id) const;
    const domain::GroupModel* findGroupForPad(const domain::PadTrackId& id) const;
    domain::GroupId findGroupIdForPad(const domain::PadTrackId& id) const;
    domain::PadTrackModel* findMutablePadTrack(const domain::PadTrackId& id);
    domain::GroupModel* findMutableGroup(domain::GroupId id);
    domain::AudioTrackModel* findMutableAudioTrack(std::uint64_t id);

    // --- Audio import settings: not part of the project, so nothing is marked or notified ---
    void setAudioAssetImportOptions(audio::AudioAssetImportOptions options) noexcept { audioImporter.setOptions(options); }
    audio::AudioAssetImportOptions audioAssetImportOptions() const noexcept { return audioImporter.options(); }
    const audio::AudioAssetImporter& audioAssetImporter() const noexcept { return audioImporter.importer(); }

    // --- Playback target, transport, MIDI mappings -----------------------------------------
    bool setActivePlaybackTarget(domain::PlaybackTarget target);

    void stopTransport();
    void playTransport();
    void toggleRecordArm();
    void killAllAudioNow(SessionSequencerEngine* engine);

    bool setMidiMappings(std::vector<domain::MidiMapping> mappings);
    bool setMidiMapping(domain::MidiMapping mapping);
    bool removeMidiMappingForParameter(const domain::MidiMappedParameter& parameter);

    // --- Listeners and notifications --------------------------------------------------------
    void addListener(Listener& listener);
    void removeListener(Listener& listener);

    void markDirtyAndNotifyPad(const domain::PadTrackId& id);
    void notifyPadTrackChanged(const domain::PadTrackId& id);
    void notifyMixerChanged();
    // Posts the mixer notification to the message thread; it is dropped once the session is gone.
    void notifyMixerChangedAsync();
    void notifyMixerParametersChanged();
    void notifyInsertEffectParametersChanged(MixerInsertTarget target, const std::string& effectId,
                                             int parameterIndex);
    void notifyAutomationChanged();

    // --- Insert chains --------------------------------------------------------------------------
    // Every edit but the parameter setter rebuilds the chain and commits it through
    // setInsertChain, which validates, holds the project to 32 active inserts, lets the owner
    // prune its automation and notifies. False means nothing changed and nobody was told.
    static constexpr int maximumActiveInsertEffects = 32;

    const domain::InsertEffectChain* insertChainFor(MixerInsertTarget target) const;
    bool setInsertChain(MixerInsertTarget target, domain::InsertEffectChain chain);
    bool setPadInsertChain(domain::PadTrackId id, domain::InsertEffectChain chain);
    bool setGroupInsertChain(domain::GroupId id, domain::InsertEffectChain chain);
    bool setAudioTrackInsertChain(std::uint64_t trackId, domain::InsertEffectChain chain);
    bool setMasterInsertChain(domain::InsertEffectChain chain);
    bool addInsertEffect(MixerInsertTarget target, domain::InsertEffectType type);
    bool addExternalPluginInsert(MixerInsertTarget target, domain::ExternalPluginInsertState plugin);
    bool removeInsertEffect(MixerInsertTarget target, const std::string& effectId);
    bool moveInsertEffect(MixerInsertTarget target, int fromIndex, int toIndex);
    // `slot` is an insertion point 0..N: 0 before the first insert, N after the last.
    bool moveInsertEffect(MixerInsertTarget target, const std::string& effectId, int slot);
    // Always into another chain; the copy gets a new id (and a plug-in its own instance).
    bool duplicateInsertEffect(MixerInsertTarget source, const std::string& effectId,
                               MixerInsertTarget destination, int slot);
    bool replaceInsertEffect(MixerInsertTarget target, const std::string& effectId, domain::InsertEffectState state);
    bool replaceInsertEffect(MixerInsertTarget target, const std::string& effectId, domain::InsertEffectType type);
    bool replaceExternalPluginInsert(MixerInsertTarget target, const std::string& effectId,
                                     domain::ExternalPluginInsertState plugin);
    // True without a commit when the flag already has the requested value.
    bool setInsertEffectBypassed(MixerInsertTarget target, const std::string& effectId, bool bypassed);
    // Skips the funnel: only projectInsertEffectParametersChanged is sent.
    bool setInsertEffectParam(MixerInsertTarget target, const std::string& effectId, int paramIndex, float value);
    bool setExternalPluginInsertState(MixerInsertTarget target, const std::string& effectId,
                                      domain::ExternalPluginInsertState plugin);

    // --- Mixer routing snapshot -----------------------------------------------------------------
    // Flattens the whole mixer into the snapshot the engine plays from, resetting every route
    // first so nothing of an earlier build survives. With a tick, automation is applied at that
    // tick; without one the stored values are used. The snapshot is megabytes: callers keep one
    // on the heap and rebuild it in place.
    void buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot, std::optional<std::int64_t> tick) const;
    void buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot) const;
    void buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot, std::int64_t tick) const;
    std::unique_ptr<audio::MixerRoutingSnapshot> buildMixerRoutingSnapshot() const;
    std::unique_ptr<audio::MixerRoutingSnapshot> buildMixerRoutingSnapshot(std::int64_t tick) const;

    // --- Sequencer edit commands ----------------------------------------------------------------
    // They change the engine's sequencer directly and, on success, write its state back into
    // the project and announce it. False (or id or number 0) means the engine or the session's
    // own rules refused, and nothing was marked.
    bool createSequencerPattern(SessionSequencerEngine& engine, juce::String name, std::uint64_t& outPatternId);
    std::uint64_t ensureSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId,
                                         const juce::String& name, int bars, sequencer::TimingDivision timing,
                                         int swingPercent);
    bool duplicateSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t& outPatternId);
    bool deleteSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool renameSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId, juce::String name);
    bool doubleSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool setSequencerPatternBars(SessionSequencerEngine& engine, std::uint64_t patternId, int bars);
    bool setSequencerPatternGroup(SessionSequencerEngine& engine, std::uint64_t patternId, int groupIndex);
    bool setSequencerPatternSignature(SessionSequencerEngine& engine, std::uint64_t patternId, int numerator,
                                      int denominator);
    bool setSequencerPatternTiming(SessionSequencerEngine& engine, std::uint64_t patternId,
                                   sequencer::TimingDivision timing);
    bool setSequencerPatternSwing(SessionSequencerEngine& engine, std::uint64_t patternId, int percent);
    bool setSequencerPatternHumanize(SessionSequencerEngine& engine, std::uint64_t patternId, int percent);
    bool setSequencerPatternProbability(SessionSequencerEngine& engine, std::uint64_t patternId, int percent);
    bool setSequencerPadPhraseProbability(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                          int percent);
    bool clearSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool clearSequencerPatternToDefaults(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool clearSequencerPadPhrase(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex);

    bool createSequencerSequence(SessionSequencerEngine& engine, juce::String name, std::uint8_t& outNumber,
                                 bool preservePlayingSong);
    bool duplicateSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number, std::uint8_t& outNumber);
    bool renameSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number, juce::String name);
    bool doubleSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number);
    bool assignSequencerPatternToSequence(SessionSequencerEngine& engine, std::uint8_t number, std::uint64_t patternId,
                                          std::optional<std::int64_t> startTick);
    bool removeSequencerPatternClipFromSequence(SessionSequencerEngine& engine, std::uint8_t number, int groupIndex,
                                                std::uint64_t patternId, std::int64_t startTick);
    bool moveSequencerPatternClipInSequence(SessionSequencerEngine& engine, std::uint8_t number, int groupIndex,
                                            std::uint64_t patternId, std::int64_t fromTick, std::int64_t toTick);
    bool setSequencerSequenceBars(SessionSequencerEngine& engine, std::uint8_t number, int bars);
    bool clearSequencerSequenceToDefaults(SessionSequencerEngine& engine, std::uint8_t number);

    bool toggleSequencerStep(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex, int step,
                             const sequencer::PadEventDefaults& defaults);
    bool setSequencerStepEnabled(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex, int step,
                                 bool enabled, const sequencer::PadEventDefaults& defaults);
    std::uint64_t addSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                    std::int64_t startTick, const sequencer::PadEventDefaults& defaults);
    bool removeSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId);
    bool moveSequencerEvent(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                            std::int64_t startTick);
    // Puts the event on the step's first tick and removes the pad's other events on that step.
    bool moveSequencerStepEvent(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                int globalPadIndex, int step);
    bool setSequencerEventRange(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                std::int64_t startTick, std::int64_t lengthTicks);
    bool setSequencerEventVelocity(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                   int velocity);
    bool setSequencerEventPan(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId, int pan);
    bool setSequencerEventNudge(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                int nudge);
    bool setSequencerEventKey(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId, int key);
    bool setSequencerEventSlice(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                int slice);
    bool setSequencerEventLength(SessionSequencerEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                 std::int64_t lengthTicks);

    // Live recording: a hit lands in a pattern of the pad's group, quantised to its grid; with
    // trackRelease the note stays held until recordSequencerPadRelease sets its length.
    bool recordSequencerPadHit(SessionSequencerEngine& engine, domain::PadTrackId padTrackId, int key, int velocity,
                               int triggerId, int sliceNumber, bool trackRelease);
    bool recordSequencerPadRelease(SessionSequencerEngine& engine, domain::PadTrackId padTrackId, int triggerId);

    bool setSequencerTempoBpm(SessionSequencerEngine& engine, double bpm);
    bool setSequencerSignature(SessionSequencerEngine& engine, int numerator, int denominator);
    bool setSequencerActivePattern(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool setSequencerPlaybackSequence(SessionSequencerEngine& engine, std::uint8_t number, bool markUnchanged,
                                      bool preservePlayingSong);
    bool setSequencerPlaybackPattern(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool clearSequencerPlaybackPattern(SessionSequencerEngine& engine);

    // --- Song timeline: audio files, tracks and clips ---------------------------------------
    // They edit the engine's arrangement in place, then the project, and end with the sequencer
    // mark and the listener calls each names. None records undo: callers wrap them in a
    // project-snapshot gesture.

    // One clip for the whole file at max(startTick, 0): on the lane when one is given, else on
    // a new lane of the track when one is given, else on a new track. A blank name keeps the
    // asset's own display name. All or nothing: a failure leaves no asset, lane, track or
    // stored copy behind and tells nobody.
    TimelineAudioImportResult importAudioFileToSongTimeline(const juce::File& file, std::int64_t startTick,
                                                            SessionSequencerEngine& engine, std::uint64_t audioLaneId,
                                                            std::uint64_t audioTrackId, juce::String name);
    // The same for a file made ready elsewhere (prepareAudioImport); a preparation that cannot
    // be placed is discarded.
    TimelineAudioImportResult placePreparedAudioOnSongTimeline(const audio::PreparedAudioAsset& prepared,
                                                               std::int64_t startTick, SessionSequencerEngine& engine,
                                                               std::uint64_t audioLaneId, std::uint64_t audioTrackId,
                                                               juce::String name);
    // An audio track "AUDIO <id>" with one lane, at the end or directly behind afterTrackId.
    // newTrackId is 0 until it succeeds.
    bool createAudioTrackForSongTimeline(SessionSequencerEngine& engine, std::uint64_t& newTrackId,
                                         domain::AudioTrackChannelMode channelMode);
    bool createAudioTrackForSongTimelineAfter(SessionSequencerEngine& engine, std::uint64_t afterTrackId,
                                              std::uint64_t& newTrackId, domain::AudioTrackChannelMode channelMode);
    // An instrument track "INSTRUMENT <id>" at the end, without a lane; the engine is not used.
    bool createInstrumentTrackForSongTimeline(SessionSequencerEngine& engine, std::uint64_t& newTrackId);
    // Stores the trimmed name; false for an unknown track, a blank name or the same name.
    bool renameAudioTrack(std::uint64_t trackId, juce::String name);
    // The track, every lane routed to it with its clips, and its MIDI clips. Other ids stay.
    bool deleteAudioTrackFromSongTimeline(SessionSequencerEngine& engine, std::uint64_t trackId);
    // A copy directly behind the source with its lanes, clips, MIDI clips, inserts (new ids)
    // and automation, sharing the source's instrument. All or nothing.
    TimelineTrackDuplicateResult duplicateAudioTrackForSongTimeline(SessionSequencerEngine& engine,
                                                                    std::uint64_t trackId);
    // The clip's two channels as clips on two new mono tracks panned hard left and right,
    // directly behind the clip's track; the clip itself is muted. What a failure midway leaves
    // behind stays: callers restore their snapshot.
    TimelineAudioChannelSeparationResult separateTimelineAudioClipChannelsToMonoTracks(SessionSequencerEngine& engine,
                                                                                       std::uint64_t audioClipId);
    // True when at least one of the clips changed.
    bool setTimelineAudioClipsMuted(SessionSequencerEngine& engine, const std::set<std::uint64_t>& audioClipIds,
                                    bool muted);

    // --- Song timeline: offline renders ------------------------------------------------------
    // Temporary WAV files made without touching what is heard: neither the project nor the
    // live engine changes, and a failure leaves no file. Each runs on the calling thread, the
    // message thread unless said otherwise; the caller owns the file.

    // The clip's source range as it lies in its asset, backwards for a reversed clip, without
    // its gain, pan or fades, in the private temporary folder. Only the arrangement is read.
    TimelineAudioClipRenderResult renderTimelineAudioClipToTemporaryFile(SessionSequencerEngine& engine,
                                                                         std::uint64_t audioClipId) const;
    // The same in two steps: what the render reads is taken now, and the returned render may run
    // on any thread, once.
    std::function<TimelineAudioClipRenderResult()> prepareTimelineAudioClipRender(SessionSequencerEngine& engine,
                                                                                  std::uint64_t audioClipId) const;
    // The pad's sample played once through its settings, mix level and pan, inserts and the
    // engine's live effects, on a private engine, in the private temporary folder.
    TimelineAudioClipRenderResult renderPadToTemporaryFileForSongTimeline(const PadSampleEditEngine& engine,
                                                                          const domain::PadTrackId& padTrackId) const;
    // The same in two steps: what the render reads is copied now, and the returned render may
    // run on any thread, once.
    std::function<TimelineAudioClipRenderResult()> preparePadRenderForSongTimeline(
        const PadSampleEditEngine& engine, const domain::PadTrackId& padTrackId) const;
    // The selected items over the range with the stored mix and inserts and the live effects
    // active now, on a private engine at the live engine's rate, as
    // "bounces/timeline-bounce.wav" under the staging root (or the next free "(n)" name).
    TimelineAudioClipRenderResult renderTimelineBounceToTemporaryFile(const audio::PadAuditionEngine& engine,
                                                                      const TimelineBounceRenderRequest& request) const;
    // The same in two steps: what the bounce reads is copied now, and the returned render may
    // run on any thread, once.
    std::function<TimelineAudioClipRenderResult()> prepareTimelineBounceRender(
        const audio::PadAuditionEngine& engine, const TimelineBounceRenderRequest& request) const;
    // Copies everything a song export reads into a job that may render on another thread,
    // as "renders/timeline-render.wav" under the staging root (or the next free "(n)" name).
    TimelineExportRenderJob prepareTimelineExportRender(const TimelineExportRenderRequest& request) const;
    // Prepares and renders at once.
    TimelineExportRenderResult renderTimelineExportToTemporaryFile(const TimelineExportRenderRequest& request) const;

    // --- Song timeline: audio clips to MIDI ----------------------------------------------------
    // Three steps, so that the long analysis can leave the message thread: prepare captures the
    // clip (message thread, changes nothing), analyse works only on that copy and its files (any
    // thread; the cancel flag may be null), and commit puts the notes on a new instrument track
    // when neither the project nor the clip changed meanwhile (message thread).
    TimelineAudioMidiExtractionSource prepareTimelineAudioClipMidiExtraction(SessionSequencerEngine& engine,
                                                                             std::uint64_t audioClipId,
                                                                             TimelineAudioMidiExtractionMode mode) const;
    static TimelineAudioMidiExtractionAnalysisResult analyzeTimelineAudioClipToMidi(
        TimelineAudioMidiExtractionSource source, std::atomic<bool>* cancelFlag);
    TimelineAudioMidiExtractionCommitResult commitTimelineAudioClipMidiExtraction(
        SessionSequencerEngine& engine, const TimelineAudioMidiExtractionSource& source,
        TimelineAudioMidiExtractionAnalysisResult result);
    // All three steps on the calling thread, without a cancel flag. When prepare or analysis
    // fails every id of the result is 0.
    TimelineAudioMidiExtractionCommitResult extractTimelineAudioClipToInstrumentTrack(
        SessionSequencerEngine& engine, std::uint64_t audioClipId, TimelineAudioMidiExtractionMode mode);

    // --- Song timeline: clip stretch and bend in the background ------------------------------
    // Each answers a TimelineAudioStretchRequest code at once. Only after `started` does the
    // completion run, exactly once, on the message thread, unless the session is gone first (or
    // the holder dropped it). The new audio replaces the clip's source only when the project did
    // not change meanwhile. A request made for a holder (below) may be held back by it.
    std::int32_t requestTimelineAudioClipStretch(SessionSequencerEngine& engine, std::uint64_t audioClipId,
                                                 std::int64_t startTick, std::int64_t lengthTicks,
                                                 std::function<void(TimelineAudioStretchCompletion)> completion,
                                                 bool force, const void* holder = nullptr);
    // The audio before sourceTick is stretched so that this point lands on targetTick (a target at
    // or before the clip's start drops it); the audio after it keeps its speed.
    std::int32_t requestTimelineAudioClipBend(SessionSequencerEngine& engine, std::uint64_t audioClipId,
                                              std::int64_t sourceTick, std::int64_t targetTick,
                                              std::function<void(TimelineAudioStretchCompletion)> completion,
                                              const void* holder = nullptr);
    void finishTimelineAudioClipStretch(TimelineAudioStretchHandBack handBack);
    // While a holder holds, a result of its requests that ends fresh waits instead of being
    // applied, so that it never lands inside the holder's open undo gesture. Releasing applies
    // the waiting results in order: what the holder changed meanwhile was its own edit, so only
    // the clip itself must still be as it was. Dropping discards them, files and all, without
    // their completions (the holder is going away).
    void holdTimelineAudioStretchResults(const void* holder);
    void releaseTimelineAudioStretchResults(const void* holder);
    void dropTimelineAudioStretchResults(const void* holder);
    bool isTimelineAudioClipJobInProgress(std::uint64_t audioClipId) const
    {
        return timelineAudioStretchJobs.isClipInProgress(audioClipId);
    }
    // What the stretch and bend jobs render and import with; the sample services by default.
    void setTimelineAudioStretchJobBody(std::shared_ptr<TimelineAudioStretchJobBody> body);

    // --- Sequencer state ---------------------------------------------------------------------
    // Stores the engine's sequencer state in the project (always, even when unchanged), marks
    // dirty, advances the generation and notifies the sequencer change; with resync the song's
    // pattern reference clips are re-derived first.
    void markSequencerStateDirty(SessionSequencerEngine& engine, bool resync);
    // The resync flag of markSequencerStateDirty and syncPatternAndMark, by name at the call.
    static constexpr bool withPatternResync = true;
    static constexpr bool withoutPatternResync = false;
    // Marks dirty and notifies the sequencer change without storing anything.
    void markSequencerStateDirty();
    bool syncPatternWithActiveSequence(SessionSequencerEngine& engine, std::uint64_t patternId);
    bool shouldPreservePlayingSongPlaybackTarget(const SessionSequencerEngine& engine) const;

    // --- Background jobs ----------------------------------------------------------------------
    // Runs on the session's one worker thread, one job at a time in submission order.
    void addJob(std::unique_ptr<juce::ThreadPoolJob> job);
    // Removes queued jobs, asks running ones to stop and waits until they have returned. Never
    // kills a thread. The owner drains before destroying the engine or plug-in host that jobs
    // may use.
    void drainJobs();
    // For completions posted to the message thread: locks to a true flag only while the
    // session lives.
    std::weak_ptr<std::atomic<bool>> livenessFlag() const { return jobQueue.livenessFlag(); }

    // --- Project operations, one at a time ------------------------------------------------------
    project::ProjectOperationResult createNewProject(domain::ProjectModel model, SessionSequencerEngine* engine);
    project::ProjectOperationResult createNewProject(SessionSequencerEngine* engine);
    project::ProjectOperationResult createNewProject();
    project::ProjectOperationResult saveCurrentProject(SessionSequencerEngine* engine);
    project::ProjectOperationResult saveCurrentProject();
    project::ProjectOperationResult saveCurrentProjectAs(const juce::String& name, SessionSequencerEngine* engine);
    project::ProjectOperationResult saveCurrentProjectAs(const juce::String& name);
    project::ProjectOperationResult loadProjectFromLocation(const juce::File& location, SessionSequencerEngine* engine);
    project::ProjectOperationResult loadProjectFromLocation(const juce::File& location);
    project::ProjectOperationResult exportCurrentProject(const juce::File& destination);
    bool restoreProjectUndoSnapshot(domain::ProjectModel model, const std::string& sequencerStateJson,
                                    SessionSequencerEngine& engine);
    // The same with the sequencer state from a value the engine kept (never refused).
    bool restoreProjectUndoSnapshot(domain::ProjectModel model, const audio::SequencerStateValue& sequencerState,
                                    SessionSequencerEngine& engine);

    bool beginProjectOperation(const char* operation);
    void finishProjectOperation(project::ProjectOperationResult result);
    void replaceProject(domain::ProjectModel model, juce::File location, bool dirtyAfterwards);
    void replaceAssetPackageLocation(juce::File location);

    // --- Selection, pad sources and instruments ----------------------------------------------
    bool selectGroup(domain::GroupId groupId);
    bool selectPadTrack(domain::PadTrackId padTrackId);

    bool assignAudioSampleToPad(domain::PadTrackId padTrackId, domain::AudioSampleSource sample);
    bool assignInstrumentPluginToPad(domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state);
    bool setPadInstrumentPluginState(domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state);
    bool setPadMidiInstrumentState(domain::PadTrackId padTrackId, domain::MidiInstrumentSource settings);
    bool setPadSource(domain::PadTrackId padTrackId, domain::PadSource source);
    bool clearPadSource(domain::PadTrackId padTrackId);
    bool clearPadToDefault(domain::PadTrackId padTrackId);

    // Each instrument instance of the project once, as its first slot (pads, then tracks) has it.
    std::vector<domain::ExternalPluginInsertState> sharedInstrumentPlugins() const;
    bool assignInstrumentPluginToInstrumentTrack(std::uint64_t trackId, domain::ExternalPluginInsertState state);
    bool assignSharedInstrumentToInstrumentTrack(std::uint64_t trackId, const std::string& sharedInstanceId);
    bool setInstrumentTrackPluginState(std::uint64_t trackId, domain::ExternalPluginInsertState state);
    bool setInstrumentTrackMidiInputSource(std::uint64_t trackId, std::string sourceId);
    // Takes the instance out of every pad and track; returns how many changed.
    int removeInstrumentPluginInstance(const std::string& instanceKey);

    // Forgets the pad's kept copy from before its last destructive edit. Its file is only
    // marked for removal at the next save, since the saved project may still name it.
    void discardUndoSnapshot(domain::PadTrackId padTrackId);

    // --- Audio imports whose long work runs on a worker -----------------------------------------
    // What a worker needs to make a user's file ready for this project's assets. Saves are
    // refused ("import-in-progress") while a preparation exists: a save replaces the package
    // its work is written into.
    AudioImportPreparation prepareAudioImport() const;
    bool isAudioImportInProgress() const noexcept { return projectOperations.isAudioImportInProgress(); }
    // Whether the preparation was made for the project that is open now, where it lies now.
    bool isCurrentProjectFor(const AudioImportPreparation& preparation) const;

    // --- Asset files no longer used --------------------------------------------------------------
    // Files of the project's assets are never deleted while editing: the saved package, the
    // timeline or an undo step may still need them. Each successful save leaves out of the
    // package every audio file of its assets (and of the staged ones) that neither the saved
    // project, the timeline's audio, the kept undo copies nor a step of the undo history
    // (through the callback) names. Nothing is left out while a job that stores a file runs,
    // or when the sequencer text or an undo step cannot be read. An asset that may have become
    // unused is also marked here, and stays marked while something still names it.
    void markAssetForRemovalAtNextSave(const domain::AudioAssetReference& reference);
    const std::vector<domain::AudioAssetReference>& assetsMarkedForRemoval() const noexcept
    {
        return assetRemoval.marked();
    }
    // Every "assets/..." path the undo history names, or nothing when some step cannot say.
    void setUndoHistoryAssetPaths(std::function<std::optional<std::vector<std::string>>()> callback);

    // --- Pad playback settings, chop cues, names, colours and mix states ----------------------
    bool setPadTriggerMode(domain::PadTrackId padTrackId, domain::SampleTriggerMode mode);
    bool renamePadTrack(domain::PadTrackId padTrackId, juce::String name);
    bool setPadPitch(domain::PadTrackId padTrackId, domain::PitchSemitones pitch);
    bool setPadSampleRegion(domain::PadTrackId padTrackId, domain::SampleRegion region);
    bool setPadAdsr(domain::PadTrackId padTrackId, domain::AdsrEnvelope envelope);
    bool setPadLoopSettings(domain::PadTrackId padTrackId, domain::LoopSettings loop);
    bool ensureChopCuePoint1(domain::PadTrackId padTrackId);
    bool createNextChopCuePoint(domain::PadTrackId padTrackId, double position);
    bool moveChopCuePoint(domain::PadTrackId padTrackId, int cueIndex, double position);
    bool setPadChopCuePoints(domain::PadTrackId padTrackId, domain::ChopCuePoints cues);
    bool setPadReverse(domain::PadTrackId padTrackId, bool reverse);
    bool setPadMuteGroup(domain::PadTrackId padTrackId, int muteGroup);
    bool setPadVoiceSettings(domain::PadTrackId padTrackId, domain::VoiceSettings voice);
    bool setPadCharacterEngineState(domain::PadTrackId padTrackId, domain::CharacterEngineState character);
    bool setPadMixState(domain::PadTrackId padTrackId, domain::PadTrackMixState mixState);
    bool setGroupMixState(domain::GroupId groupId, domain::MixerChannelState mixState);
    bool setAudioTrackMixState(std::uint64_t trackId, domain::MixerChannelState mixState);
    bool setPadTrackColour(domain::PadTrackId padTrackId, domain::TrackColour colour);
    bool setGroupTrackColour(domain::GroupId groupId, domain::TrackColour colour);
    bool setAudioTrackColour(std::uint64_t trackId, domain::TrackColour colour);
    bool stepSelectedPadPitch(int delta);

    // --- Pad copy and sample replacement -------------------------------------------------------
    // Both generations must equal the current model generation.
    bool copyPadSourceAndSettings(domain::PadTrackId source, domain::PadTrackId target, int firstExpectedGeneration,
                                  int secondExpectedGeneration);
    bool copyPadAudioSampleAndPlaybackSettings(domain::PadTrackId source, domain::PadTrackId target,
                                               int firstExpectedGeneration, int secondExpectedGeneration);
    // Imports the file into the project's assets and makes it the pad's sample. `engine` may be
    // null. With keepPreviousAsset false the old sample is marked for removal at the next save.
    PadSampleReplacementResult replacePadSampleFromDroppedFile(domain::PadTrackId padTrackId, const juce::File& file,
                                                               audio::PadAuditionEngine* engine, juce::String displayName,
                                                               bool keepPreviousAsset);
    // The same for a file made ready elsewhere (prepareAudioImport); a preparation that cannot
    // be used is discarded.
    PadSampleReplacementResult replacePadSampleFromPreparedAudio(domain::PadTrackId padTrackId,
                                                                 const audio::PreparedAudioAsset& prepared,
                                                                 audio::PadAuditionEngine* engine,
                                                                 juce::String displayName, bool keepPreviousAsset);

    // --- Automation, send returns and master mix ------------------------------------------------
    std::vector<domain::AutomationParameterDescriptor> automationParametersForPad(const domain::PadTrackId& id) const;
    std::vector<domain::AutomationParameterDescriptor> automationParametersForGroup(domain::GroupId id) const;
    std::vector<domain::AutomationParameterDescriptor> automationParametersForAudioTrack(std::uint64_t id) const;
    const domain::AutomationState* automationStateForPad(const domain::PadTrackId& id) const;
    const domain::AutomationState* automationStateForGroup(domain::GroupId id) const;
    const domain::AutomationState* automationStateForAudioTrack(std::uint64_t id) const;
    std::optional<double> automationValueForPad(const domain::PadTrackId& id, const std::string& parameterId,
                                                std::int64_t tick) const;
    std::optional<double> automationValueForGroup(domain::GroupId id, const std::string& parameterId,
                                                  std::int64_t tick) const;
    std::optional<double> automationValueForAudioTrack(std::uint64_t id, const std::string& parameterId,
                                                       std::int64_t tick) const;
    std::optional<domain::MixerChannelState> automatedMixStateForPad(const domain::PadTrackId& id,
                                                                     std::int64_t tick) const;
    std::optional<domain::MixerChannelState> automatedMixStateForGroup(domain::GroupId id, std::int64_t tick) const;
    std::optional<domain::MixerChannelState> automatedMixStateForAudioTrack(std::uint64_t id, std::int64_t tick) const;
    bool setPadAutomationLane(const domain::PadTrackId& id, domain::AutomationLane lane);
    bool setGroupAutomationLane(domain::GroupId id, domain::AutomationLane lane);
    bool setAudioTrackAutomationLane(std::uint64_t id, domain::AutomationLane lane);
    bool removePadAutomationLane(const domain::PadTrackId& id, const std::string& parameterId);
    bool removeGroupAutomationLane(domain::GroupId id, const std::string& parameterId);
    bool removeAudioTrackAutomationLane(std::uint64_t id, const std::string& parameterId);

    // Index 1 is send B; any other index reads send A.
    const domain::MixerChannelState& sendMixState(int index) const noexcept;
    // Refuses an index other than 0 or 1, a state outside the channel ranges and an unchanged one.
    bool setSendMixState(int index, domain::MixerChannelState state);
    // Refuses a state outside the channel ranges; an unchanged one is stored and told again.
    bool setMasterMixState(domain::MixerChannelState state);

    // --- Destructive pad-sample edits (message thread) -------------------------------------------
    // What the edits compute on the worker. Until one is set every request is unavailable.
    void setPadSampleJobBody(std::shared_ptr<PadSampleJobBody> body);

    // Each request checks the pad and, when it answers started, queues one job whose
    // completion arrives later on the message thread; any other answer is final and the
    // completion is never called. `engine` may be null except for RESAMPLE.
    PadSampleEditRequestStatus requestPadSampleTruncate(domain::PadTrackId padTrackId, PadSampleEditEngine* engine,
                                                        std::function<void(PadTruncateCompletion)> completion);
    PadSampleEditRequestStatus requestPadSampleNormalize(domain::PadTrackId padTrackId, PadSampleEditEngine* engine,
                                                         std::function<void(PadNormalizeCompletion)> completion);
    PadSampleRemoveRequestStatus requestPadSampleRemove(domain::PadTrackId padTrackId, PadSampleEditEngine* engine,
                                                        std::function<void(PadRemoveCompletion)> completion);
    PadSampleResampleRequestStatus requestPadSampleResample(domain::PadTrackId padTrackId, PadSampleEditEngine* engine,
                                                            std::function<void(PadResampleCompletion)> completion);
    PadSampleEditRequestStatus requestPadSampleStretch(domain::PadTrackId padTrackId, PadSampleEditEngine* engine,
                                                       PadStretchRequest request,
                                                       std::function<void(PadStretchCompletion)> completion);

    bool isPadDestructiveEditInProgress(const domain::PadTrackId& padTrackId) const;
    bool canUndoDestructiveEdit(const domain::PadTrackId& padTrackId) const;
    // Gives the pad back its sample from before its last destructive edit, once. Deletes no
    // file: the replaced sample is only marked for the next save.
    bool undoDestructiveEdit(domain::PadTrackId padTrackId, PadSampleEditEngine* engine);

    // Makes `source` the pad's sample, keeping the old one for undo.
    bool applyDestructiveEditReplacement(domain::PadTrackId padTrackId, domain::AudioSampleSource source);
    // Empties the pad, keeping its sample for undo.
    bool applyDestructiveEditClearPadSource(domain::PadTrackId padTrackId);

    // --- Pad sample analysis and region snap (message thread) --------------------------------
    // How the analysis reads a sample. Until one is set every analysis request is unavailable.
    void setSampleAnalysisAudioReader(SampleAnalysisAudioReader reader);
    // Tempo and key of the pad's sample, found on the worker. Shares the in-progress set of
    // the destructive edits, so neither starts while the other runs for the pad.
    PadSampleAnalyzeRequestStatus requestPadSampleAnalyze(domain::PadTrackId padTrackId,
                                                          std::function<void(PadAnalyzeCompletion)> completion);
    // 20..320 BPM, stored to 0.1 with full confidence; a found key is kept. True when changed.
    bool setPadSampleAnalysisBpm(domain::PadTrackId padTrackId, double bpm);
    // True when the pad holds a sample, the analysis is valid and it differs from the stored one.
    bool setPadSampleAnalysis(domain::PadTrackId padTrackId, domain::AudioSampleAnalysis analysis);
    // Moves both ends of the region to nearby quiet points on the worker; the latest request
    // is applied if nothing changed meanwhile. True when a job was queued.
    bool requestPadSampleRegionSnap(domain::PadTrackId padTrackId, domain::SampleRegion region);

    static constexpr const char* sequencerStateKeptWarning =
        "Sequencer state could not be loaded; it is kept unchanged in the project file.";

private:
    friend class ProjectSessionTestAccess;

    void resetSelectionAndJobBookkeeping();
    // The end of an undo's restore: the model, whose sequencer state the engine now holds,
    // replaces the project.
    void replaceProjectForUndo(domain::ProjectModel model);
    void markChanged();
    // Everything a listener shows may have changed: a new, loaded or restored project.
    void notifyWholeProjectReplaced();
    template <typename Callback>
    void callListeners(Callback&& callback);
    std::string sequencerTextForSaving(SessionSequencerEngine* engine) const;
    // Sequencer commands: the selected group as a pattern group index 0..7.
    int selectedSequencerGroupIndex() const;
    // The engine's playback sequence, and the active target when the number is 1..99.
    void selectSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number);
    // The common tail of a pattern edit: sync pattern, then mark (with resync or without).
    bool syncPatternAndMark(SessionSequencerEngine& engine, std::uint64_t patternId, bool resync);
    // The pattern a live hit of this group goes into, created there when missing; 0 for none.
    std::uint64_t recordingTargetPattern(SessionSequencerEngine& engine, int groupIndex, bool& createdPatterns);
    void retimeTimelineAudioClipsForTempo(SessionSequencerEngine& engine, double tempoBpm);
    // Asset files: the paths of the files that nothing refers to any more, for a save.
    std::vector<std::string> unreferencedAssetPathsFor(const project::ProjectDocument& document) const;
    TimelineAudioImportResult placeAudioOnSongTimeline(const juce::File& file, const audio::PreparedAudioAsset* prepared,
                                                       std::int64_t startTick, SessionSequencerEngine& engine,
                                                       std::uint64_t audioLaneId, std::uint64_t audioTrackId,
                                                       juce::String name);
    PadSampleReplacementResult placeImportedPadSample(const domain::PadTrackId& padTrackId,
                                                      audio::AudioAssetImportResult imported,
                                                      audio::PadAuditionEngine* engine, juce::String displayName,
                                                      bool keepPreviousAsset);
    void forgetAssetsRemovedBySave(const std::vector<std::string>& removedPaths);
    // Destructive pad-sample edits.
    // The pad's sample when the pad exists, holds one and its region is valid.
    const domain::AudioSampleSource* padSampleForDestructiveEdit(const domain::PadTrackId& padTrackId) const;
    // Offline renders: the pads, routing, asset locations and file place of an arrangement run.
    void copyProjectIntoOfflineRun(audio::OfflineArrangementRun& run, const char* folderName, const char* fileStem) const;
    void startPadSampleJob(PadSampleJobInput input, PadSampleEditEngine* engine,
                           std::function<void(PadSampleJobStatus, juce::String)> completion);
    void finishPadSampleJob(PadSampleJobHandBack handBack);
    void finishPadSampleResample(PadSampleJobHandBack handBack);
    bool isPadSampleJobResultFresh(const PadSampleJobHandBack& handBack);
    bool editedAssetStillExists(const PadSampleJobHandBack& handBack) const;
    void deleteDiscardedPadSampleAsset(const PadSampleJobHandBack& handBack) const;
    // Analysis and region snap.
    void finishPadSampleAnalyze(domain::PadTrackId padTrackId, std::uint32_t requestGeneration,
                                const std::string& sourceAssetId, const std::string& sourceContentHash, bool ok,
                                domain::AudioSampleAnalysis analysis, const juce::String& message,
                                const std::function<void(PadAnalyzeCompletion)>& completion);
    void finishPadSampleRegionSnap(domain::PadTrackId padTrackId, std::uint32_t requestGeneration,
                                   std::uint32_t requestSnapGeneration, const std::string& assetId,
                                   const std::string& contentHash, const audio::ZeroCrossingResolution& resolution);
    // Selection and pad sources.
    static std::string freshInstanceId();
    static void normaliseInstrumentPluginState(domain::ExternalPluginInsertState& state);
    bool storeInstrumentTrackPlugin(domain::AudioTrackModel& track, domain::ExternalPluginInsertState state);
    // Clip stretch and bend.
    void startTimelineAudioStretchJob(SessionSequencerEngine& engine, TimelineAudioStretchJobInput input,
                                      const sequencer::AudioClip& clip, std::int64_t newStartTick,
                                      std::int64_t newLengthTicks,
                                      std::function<void(TimelineAudioStretchCompletion)> completion,
                                      const void* holder);
    bool isTimelineAudioStretchResultFresh(const TimelineAudioStretchHandBack& handBack) const;
    void deleteTimelineAudioStretchOutput(const TimelineAudioStretchHandBack& handBack) const;
    bool moveTimelineAudioStretchOutputIntoPackage(const TimelineAudioStretchHandBack& handBack) const;

    project::ProjectLibraryService library;
    SessionAudioImporter audioImporter;
    domain::ProjectModel project;
    SendReturnMixes sendReturnMixes;
    ProjectSelection selection;
    TransportState transport;
    SessionPackageLocations packageLocations;
    ProjectOperationGate projectOperations;
    ProjectRevision revision;
    SequencerTextSource sequencerTextSource;
    OrderedListenerList<Listener> listeners;
    PadSampleEditState padSampleEdits;
    TimelineAudioStretchJobs timelineAudioStretchJobs;
    HeldLiveRecordings heldLiveRecordings;
    AssetRemovalAtSave assetRemoval;
    // Last, so that it is shut down first: jobs reach the members above.
    SessionJobQueue jobQueue;
};

template <typename Callback>
void ProjectSession::callListeners(Callback&& callback)
{
    listeners.call(std::forward<Callback>(callback));
}

} // namespace nolk::runtime
