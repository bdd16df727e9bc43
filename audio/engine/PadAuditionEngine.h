#pragma once

#include "audio/engine/ActiveInstrumentPadState.h"
#include "audio/engine/ActiveInstrumentTrackState.h"
#include "audio/engine/ActiveMidiInstrumentPadState.h"
#include "audio/engine/AudioClock.h"
#include "audio/engine/AudioCommand.h"
#include "audio/engine/AudioCommandQueue.h"
#include "audio/engine/AudioCommandSender.h"
#include "audio/engine/AudioDeviceFormat.h"
#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "audio/engine/AudioRenderGate.h"
#include "audio/engine/EngineBlockPipeline.h"
#include "audio/engine/EngineCommandHandlers.h"
#include "audio/engine/InstrumentPlayback.h"
#include "audio/engine/MasterLiveEffects.h"
#include "audio/engine/MetronomeAndCountIn.h"
#include "audio/engine/MixerGraph.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/MixerInsertStage.h"
#include "audio/engine/MixerMeterSnapshot.h"
#include "audio/engine/MixerRoutingHandover.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/PadPlaybackPreparation.h"
#include "audio/engine/PadPlayheadBoard.h"
#include "audio/engine/PadPlayheadPublisher.h"
#include "audio/engine/PadPlayheadSnapshot.h"
#include "audio/engine/PadResampleRenderRequest.h"
#include "audio/engine/PadResampleRenderResult.h"
#include "audio/engine/PadVoicePool.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "audio/engine/RenderAheadWorker.h"
#include "audio/engine/SequencerChangeEffects.h"
#include "audio/engine/SequencerMetronomeSettings.h"
#include "audio/engine/SequencerPlayback.h"
#include "audio/engine/SequencerPlaybackSourceKind.h"
#include "audio/engine/SequencerStateDocument.h"
#include "domain/SharedText.h"
#include "audio/engine/TimelineClipPlayback.h"
#include "audio/engine/TimelineInputCapture.h"
#include "audio/engine/TransportTiming.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/SequencerSongEngine.h"
#include "sequencer/SequencerValidation.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::audio
{

class SequencerStateTextWriter;
struct SequencerStateValue;
class SequencerStateValueKeeper;
class ExternalPluginInsertProcessor;
class PadAuditionEngineTestAccess;

// The whole audio engine and the program's one audio-device callback, as a facade over the
// collaborators it owns: the voice pool, transport and timing, the sequencer's playback, the
// mixer's routing, inserts and bus graph, instruments, timeline clips and input capture, live
// effects, metronome and count-in, render-ahead, the command queue and the health counters.
// It forwards its interface to them; its block pipeline (EngineBlockPipeline) runs each block
// as a fixed list of their stages. Commands arrive through a ring of 1024, snapshots through
// three-slot handovers.
//
// Its fixed tables make it far larger than a thread's stack: always create it on the heap with
// std::make_unique, tests included.
//
// Threads: the message thread constructs, destroys, prepares pads and posts; the device calls
// audioDeviceAboutToStart before and audioDeviceStopped after a run of callbacks, never during
// one. The audio thread never allocates, frees, locks, logs or waits.
class PadAuditionEngine final : public juce::AudioIODeviceCallback
{
public:
    using PreparedPadPlayback = audio::PreparedPadPlayback;
    using AudioCommand = audio::AudioCommand;
    using PreparedAudioCacheKey = audio::PreparedAudioCacheKey;
    using PreparedAudioCacheEntry = audio::PreparedAudioCacheEntry;
    using SequencerPadTable = SequencerPlayback::PadTable;
    using MixerInsertProcessorBank = audio::MixerInsertProcessorBank;
    using MixerPdcDelayLine = audio::MixerPdcDelayLine;

    static constexpr std::size_t commandRingCapacity = AudioCommandQueue::capacity;

    // What audition reports: its callers receive the number, which these name.
    enum AuditionStatus : int
    {
        auditionPosted = 0,
        auditionFileMissing = 2,     // nothing prepared and no sample file
        auditionUnplayable = 3,      // nothing prepared although the file exists
        auditionCommandRingFull = 4, // prepared, but the trigger was not posted
    };

    explicit PadAuditionEngine(PadAuditionEngineOptions options);
    ~PadAuditionEngine() override;

    PadAuditionEngine(const PadAuditionEngine&) = delete;
    PadAuditionEngine& operator=(const PadAuditionEngine&) = delete;

    // Device callback.
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // The device rate the last audioDeviceAboutToStart recorded (44100 before any). Read on the
    // thread that starts and stops the device.
    double currentSampleRate() const noexcept { return deviceFormat.sampleRate(); }
    // How many times a device started calling the engine: what it played before a start (its
    // voices, the clips' play states) is gone after it. Any thread.
    std::uint64_t deviceStartCount() const noexcept { return deviceStarts.load(); }

    // Sizes every bus to numChannels x numSamples; only while no block renders.
    void prepareMixerBuses(int numChannels, int numSamples);

    // Any thread but the audio thread. False when the ring was full; the command is then lost
    // and counted as dropped.
    bool postAudioCommand(const AudioCommand& command);
    // Message thread: the panic. Silences every voice at the next rendered block, even when the
    // ring is full.
    void killAllAudioNow();

    // Message thread. Prepares the pad, makes it the sequencer's playback of that pad (unless
    // it is a chop-slice audition) and posts its trigger. Returns auditionPosted or one of the
    // failure statuses; never throws.
    int audition(const PadAuditionRequest& request);
    // Message thread: the cached preparation; nothing when nothing playable results.
    std::optional<PreparedPadPlayback> preparePadPlayback(const PadAuditionRequest& request);
    // Any thread: a sample pad's preparation without the cache; touches no engine state.
    std::optional<PreparedPadPlayback> preparePadPlaybackUncached(const PadAuditionRequest& request) const;
    // Message thread: the cache lookup and fill for a sample pad.
    std::optional<PreparedAudioCacheEntry> prepareCachedAudio(const PadAuditionRequest& request);
    // The global pad index 0..127 of a pad id, or -1.
    int globalPadIndexFromPadTrackId(const domain::PadTrackId& padTrackId) const noexcept;
    // Message thread, from time to time: frees the sample buffers the cache dropped once the
    // audio side holds them no more.
    void releaseRetiredSampleBuffers();

    // Any thread but the audio thread, one publisher at a time: the routing the audio thread
    // mixes with from its next block on. With prepareExternalPlugins and a plug-in host set,
    // the routing's hosted plug-ins are prepared on the calling thread.
    void publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins);
    // The slot the next publication writes: neither the published one nor the one being read.
    int chooseWritableMixerRoutingSnapshot() const noexcept;
    // Whether the routing takes device input: a routed pad with an audio return channel, or a
    // monitored track with an input channel.
    static bool mixerRoutingSnapshotNeedsAudioInput(const MixerRoutingSnapshot& routing) noexcept;

    // Hosted plug-ins and insert chains (PadAuditionEngineInserts.cpp). The host is not owned;
    // set it on the message thread while no block renders. Without one, hosted inserts pass
    // the signal unchanged and report no latency.
    void setExternalPluginInsertProcessor(ExternalPluginInsertProcessor* processor) noexcept;
    ExternalPluginInsertProcessor* externalPluginInsertProcessor() const noexcept;
    // Any thread (the host's lock-skip callback, on the audio thread): one hosted insert was
    // skipped because its lock was busy.
    void recordExternalPluginInsertLockSkip() noexcept;
    // Any thread: the latency the mixer's hosted plug-ins add in total, master chain included.
    int pluginDelayCompensationSamples() const noexcept;
    // The pad resample's thread: an offline bank for one chain, and the chain run through it.
    // Preparation fails with a message for the user when a hosted insert cannot be printed.
    bool prepareOfflineInsertProcessorBank(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                           double sampleRate, int blockSize, int channels, double tempo,
                                           juce::String& error) const;
    void processOfflineInsertChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                   juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                   double tempo) const noexcept;

    // Any thread: the meters of the last rendered block; all zero while nothing renders.
    MixerMeterSnapshot currentMixerMeters() const noexcept;

    // Message thread. Each posts one command and ignores whether the ring took it. The manual
    // forms leave what the sequencer started alone; the trigger forms stop only the voices of
    // that trigger key (a key release).
    void stopPad(const domain::PadTrackId& padTrackId);
    void stopManualPad(const domain::PadTrackId& padTrackId);
    void stopPadTrigger(const domain::PadTrackId& padTrackId, int triggerKey);
    void stopManualPadTrigger(const domain::PadTrackId& padTrackId, int triggerKey);
    // The pad's sounding voices take the settings.
    void updateLoopParameters(const domain::PadTrackId& padTrackId, const domain::LoopSettings& loopSettings);
    void updateCharacterEngineState(const domain::PadTrackId& padTrackId, const domain::CharacterEngineState& state);
    // The pad's manual voices take the gain, clamped to 0..1.
    void updateManualAuditionVelocityGain(const domain::PadTrackId& padTrackId, float gain);

    // Any thread: the pad's playhead as the audio thread last published it; the default
    // (inactive) snapshot for an id that names no pad, nothing when every read attempt
    // overlapped a write.
    std::optional<PadPlayheadSnapshot> currentPlayhead(const domain::PadTrackId& padTrackId) const;

    // Instruments (PadAuditionEngineInstruments.cpp): hosted instruments on pads and timeline
    // tracks, and external MIDI instruments on pads.
    using ActiveInstrumentPadState = audio::ActiveInstrumentPadState;
    using ActiveMidiInstrumentPadState = audio::ActiveMidiInstrumentPadState;
    using ActiveInstrumentTrackState = audio::ActiveInstrumentTrackState;
    // Called on the rendering thread with (source, pad, 0, note, velocity, noteOn); must not block.
    using MidiInstrumentOutputCallback = InstrumentPlayback::MidiOutputCallback;
    static constexpr int instrumentTailBlocks = InstrumentPlayback::tailBlocks;

    // Message thread, only while the engine is not a device's callback.
    void setMidiInstrumentOutputCallback(MidiInstrumentOutputCallback callback);
    // Message thread. Each returns false when it refuses its arguments or the ring was full.
    // The trigger prepares the instrument here first, never on the audio thread.
    bool triggerInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId,
                                const domain::ExternalPluginInsertState& state, int note, int velocity, int noteKey);
    bool releaseInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note, int noteKey);
    bool stopInstrumentTrack(std::uint64_t audioTrackId);
    // Message thread: the instrument id of the track in the last published routing, or null.
    const std::string* instrumentIdForAudioTrackId(std::uint64_t audioTrackId) const;

    // Any thread, on an engine that renders for no device: prints one sample pad offline into
    // a temporary WAV file (PadAuditionEngineResample.cpp).
    PadResampleRenderResult renderPadResampleToTemporaryFile(const PadResampleRenderRequest& request) const;

    // --- Sequencer -------------------------------------------------------------------------
    // Everything below runs on the thread that owns the engine's control side: the message
    // thread, or the thread of an offline render that drives a private engine.

    // Transport facade (PadAuditionEngineTransport.cpp). Each request reaches the audio thread
    // at its next block; the getters report what the audio thread published last.
    void playSequencerTransport();
    void playSequencerTransportFromTick(std::int64_t tick);
    void playSequencerTransportWithCountIn(std::int64_t tick);
    void pauseSequencerTransport();
    void stopSequencerTransport();
    void seekSequencerTransportToTick(std::int64_t tick);
    void refreshSequencerSongLoopPlaybackBypassForTick(std::int64_t tick);
    void setSequencerTempoBpm(double bpm); // limited to 30..320
    double getSequencerTempoBpm() const;
    // Only 3/4, 4/4, 5/4, 6/8 and 7/8; false and no change otherwise.
    bool setSequencerSignature(int numerator, int denominator);
    int getSequencerSignatureNumerator() const;
    int getSequencerSignatureDenominator() const;
    bool isSequencerTransportPlaying() const;
    // The playhead, within the song loop while the song plays with the loop in effect (where the
    // song is heard: what is drawn, saved and played from again); a pattern or a sequence counts
    // on in the transport's ticks.
    std::int64_t getSequencerPlayheadTick() const;
    double getSequencerPlayheadTickExactForAudio() const;
    // Where the listener is in what plays: within the pattern or the sequence too.
    std::int64_t getSequencerHeardPlayheadTick() const;
    // The transport's own tick, which keeps counting while a source repeats; the suppression of
    // just-recorded hits counts in it.
    std::int64_t getSequencerTransportTick() const;
    sequencer::TransportUiSnapshot getSequencerTransportUiSnapshot() const;
    bool isSequencerCountInActive() const;
    std::int64_t getSequencerCountInRemainingTicks() const;
    sequencer::SequencerPatternEngine& sequencerPatternEngine();
    const sequencer::SequencerPatternEngine& sequencerPatternEngine() const;
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine();
    const sequencer::SequencerSequenceEngine& sequencerSequenceEngine() const;
    sequencer::SequencerArrangementEngine& sequencerArrangement();
    const sequencer::SequencerArrangementEngine& sequencerArrangement() const;
    sequencer::SequencerArrangementEngine& getSequencerArrangement();
    const sequencer::SequencerArrangementEngine& getSequencerArrangement() const;

    // Event playback (PadAuditionEngineSequencerPlayback.cpp). The pad table holds each of the
    // 128 pads as the sequencer plays it. publishSequencerPad is false for an index outside
    // 0..127 or a request that does not prepare; the pad then keeps its previous playback.
    bool publishSequencerPad(int globalPadIndex, const PadAuditionRequest& request);
    void clearSequencerPad(int globalPadIndex);
    void publishSequencerPadsSnapshot();
    void publishActiveSequencerPatternSnapshot();
    // Adds a live-recorded event whose playback stays silent until suppressUntilTick; the new
    // event id, 0 when it could not be added.
    std::uint64_t addSequencerPatternEventWithPlaybackSuppression(std::uint64_t patternId, int globalPadIndex,
                                                                  std::int64_t tick,
                                                                  const sequencer::PadEventDefaults& defaults,
                                                                  std::int64_t suppressUntilTick);
    void suppressSequencerEventPlaybackUntil(std::uint64_t eventId, std::int64_t untilTick);
    void clearSuppressedSequencerEvents();

    // Playback sources and listen modes (PadAuditionEnginePlaybackSources.cpp).
    std::uint8_t getSequencerPlaybackSequenceNumber() const;
    bool setSequencerPlaybackSequenceNumber(std::uint8_t number);
    void clearSequencerPlaybackSequence();
    std::uint64_t getSequencerPlaybackPatternId() const;
    bool setSequencerActivePatternId(std::uint64_t patternId);
    bool setSequencerPlaybackPatternId(std::uint64_t patternId);
    void clearSequencerPlaybackPattern();
    SequencerPlaybackSourceKind getSequencerPlaybackSourceKind() const;
    bool setSequencerPlaybackSong();
    bool setSequencerPlaybackArrangementSong();
    bool refreshSequencerPlaybackSongSnapshot();
    bool refreshSequencerPlaybackArrangementSongSnapshot();
    bool setSequencerPlaybackArrangementListenPadClips(const std::uint64_t* padClipIds, int count);
    bool setSequencerPlaybackArrangementListenMidiClip(std::uint64_t midiClipId);
    bool setSequencerPlaybackArrangementListenAudioOnly();
    void clearSequencerPlaybackListenFilter();
    void clearSequencerPlaybackSource();
    // The pad clips of the listen selection, in order.
    std::vector<std::uint64_t> getSequencerListenPadClipIds() const;
    bool isSequencerTimelineAudioPlaybackEnabled() const;
    std::string getSequencerSongName() const;
    void setSequencerSongName(const std::string& name);
    bool getSequencerSongLoopEnabled() const;
    void setSequencerSongLoopEnabled(bool enabled);
    void setSequencerSongLoopRange(std::int64_t startTick, std::int64_t lengthTicks);
    bool isSequencerSongLoopRangeCustom() const;
    std::int64_t getSequencerSongLoopStartTick() const;
    std::int64_t getSequencerSongLoopLengthTicks() const;
    bool isSequencerSongLoopPlaybackBypassed() const;
    bool deleteSequencerPattern(std::uint64_t patternId);
    std::uint64_t createSequencerSequenceBlock(std::uint64_t patternId, std::int64_t startTick);
    std::uint64_t createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick);
    std::uint64_t createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick, std::int64_t lengthTicks);
    bool duplicateSequencerSequenceBlock(std::uint64_t blockId, std::int64_t startTick, std::uint64_t& newBlockId);
    bool deleteSequencerSequenceBlock(std::uint64_t blockId);
    sequencer::SongLayoutAnalysis analyseSequencerSongLayout() const;
    int getSequencerSongEntryCount() const;
    bool getSequencerSongEntryAt(int index, sequencer::SongEntryView& view) const;
    bool appendSequencerSongPattern(std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId);
    bool appendSequencerSongSequence(std::uint8_t sequenceNumber, int repeats, std::uint64_t& firstBlockId);
    bool insertSequencerSongPattern(int entryIndex, std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId);
    bool insertSequencerSongSequence(int entryIndex, std::uint8_t sequenceNumber, int repeats,
                                     std::uint64_t& firstBlockId);
    bool duplicateSequencerSongEntry(int entryIndex, int copies, std::uint64_t& firstCopyId);
    bool removeSequencerSongEntry(int entryIndex);
    bool moveSequencerSongEntry(int fromIndex, int toIndex);
    std::uint64_t getSequencerSongRevision() const;

    // Sequencer-state JSON (PadAuditionEngineSequencerState.cpp). A load checks the whole
    // document before it changes anything: false leaves the engine exactly as it was.
    juce::var saveSequencerState() const;
    std::string saveSequencerStateJson() const;
    // The same text through a writer that reuses what it wrote last (see SequencerStateTextWriter).
    domain::SharedText saveSequencerStateText(SequencerStateTextWriter& writer) const;
    bool loadSequencerState(const juce::var& state);
    bool loadSequencerStateJson(const std::string& text); // empty text clears
    // The state as a value to keep, sharing with the keeper's last value what is unchanged, and
    // such a value loaded as the text written from it would be, without the text.
    std::shared_ptr<const SequencerStateValue> keepSequencerState(SequencerStateValueKeeper& keeper) const;
    void loadSequencerStateValue(const SequencerStateValue& value);
    void clearSequencerState();
    sequencer::SequencerValidationResult validateSequencerStateForDebug() const;
    sequencer::SequencerValidationResult validateSequencerArrangementTimelineForDebug() const;
    sequencer::SequencerValidationResult validateSequencerSequenceSongForDebug() const;

    // Larger sequencer-state texts are refused before parsing.
    static constexpr std::size_t maximumSequencerStateJsonBytes = SequencerStateDocument::maximumJsonBytes;

    // --- Metronome and count-in (PadAuditionEngineMetronome.cpp) ---------------------------
    // The count-in lasts 1..64 quarter-note beats. Switching a click source off silences the
    // sounding clicks at the next block, as clearMetronomeClickVoices does.
    void setSequencerCountInBeats(int beats);
    void setSequencerCountInMetronomeEnabled(bool enabled);
    void setSequencerRecordingMetronomeEnabled(bool enabled);
    // Levels are clamped to 0..1; the division is kept.
    void setSequencerMetronomeSettings(SequencerMetronomeSettings settings);
    void clearMetronomeClickVoices();

    // --- Timeline audio clips (PadAuditionEngineTimelineClips.cpp) -------------------------
    using PreparedTimelineAudioClip = audio::PreparedTimelineAudioClip;
    using TimelineAudioClipSnapshot = audio::TimelineAudioClipSnapshot;
    using TimelineAudioClipState = audio::TimelineAudioClipState;
    using PreparedTimelineAudioAssetCacheKey = audio::PreparedTimelineAudioAssetCacheKey;
    using PreparedTimelineAudioAssetCacheEntry = audio::PreparedTimelineAudioAssetCacheEntry;

    // Builds and publishes the snapshot of the arrangement's playable clips, decoding their
    // files once; an empty resolver unpublishes and empties the asset cache instead.
    void publishTimelineAudioClipSnapshot(const TimelineAudioFileResolver& resolveFile);
    // From the next block on no clip plays; nothing is freed.
    void clearTimelineAudioClipSnapshot();
    void releaseUnusedTimelineAudioClipSnapshots(int keptSlot);
    int chooseWritableTimelineAudioClipSnapshot() const;
    std::optional<PreparedTimelineAudioAssetCacheEntry> prepareTimelineAudioAsset(
        const sequencer::AudioAssetMetadata& metadata, const juce::File& file);
    PreparedTimelineAudioAssetCacheKey makePreparedTimelineAudioAssetCacheKey(
        const sequencer::AudioAssetMetadata& metadata, const juce::File& file) const;
    const PreparedTimelineAudioAssetCacheEntry* findPreparedTimelineAudioAssetCacheEntry(
        const PreparedTimelineAudioAssetCacheKey& key) const;
    static bool timelineAudioAssetCacheKeysMatch(const PreparedTimelineAudioAssetCacheKey& a,
                                                 const PreparedTimelineAudioAssetCacheKey& b);
    void pruneTimelineAudioAssetCache(const std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys);
    void clearTimelineAudioAssetCache();
    // Patches of the published snapshot for listening. False, with nothing published, when
    // nothing is published, the values are invalid or nothing changed.
    bool soloTimelineAudioClipForPlayback(std::uint64_t audioClipId);
    bool setTimelineAudioClipGainDbForPlayback(std::uint64_t audioClipId, float gainDb);
    bool setTimelineAudioClipFadesForPlayback(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                              std::int64_t fadeOutTicks);
    // Republishes the published clips with the song loop now in effect.
    void publishTimelineAudioLoopMode();
    bool getSequencerSongLoopPlaybackEnabled() const;
    bool timelineAudioClipExistsInSnapshot(const TimelineAudioClipSnapshot& snapshot, std::uint64_t audioClipId) const;

    // Live effects (PadAuditionEngineLiveEffects.cpp), message thread. Each setter writes the
    // rack and the engine's copy; slots outside 0..7 are ignored, values clamped to 0..1, types
    // that name no effect stored as none. Reads answer from the copy, which the rack is brought
    // back to after every preparation and device stop.
    void setLiveEffectType(int slot, live::LiveEffectType type);
    void setLiveEffectValue(int slot, float x, float y);
    void setLiveEffectActive(int slot, bool active);
    void setLiveDryWet(float dryWet);
    // Every slot off at X = Y = 0.5; types and dry/wet stay.
    void resetLiveEffects();
    live::LiveEffectsSnapshot currentLiveEffectsSnapshot() const;

    // Health (PadAuditionEngineHealth.cpp), any thread: each counter is read on its own.
    AudioEngineHealthSnapshot getAudioEngineHealthSnapshot() const;
    std::uint64_t getSequencerSchedulerOverflowCount() const noexcept;
    // Zeroes the timing, miss and overflow counters; the last block size and the scheduler's
    // overflow count stay.
    void resetAudioPerformanceDiagnostics();

    // --- Render-ahead (PadAuditionEngineRenderAhead.cpp) -----------------------------------
    // In mode 1 a worker renders blocks of the set size ahead into a FIFO that the callback
    // plays, while the sequencer plays or counts in and nothing needs an immediate answer.
    static constexpr int largestRenderAheadBlockSize = RenderAheadWorker::largestBlockSize;
    static constexpr int lowLatencyBypassHoldBlocks = RenderAheadWorker::lowLatencyBypassHoldBlocks;

    // Message thread. 0..4096 (0: never render ahead); always 0 outside mode 1. A changed size
    // resets the performance counters and flushes the FIFO; takes effect for the buffers after
    // reprepareForProcessBlockSize.
    void setRenderAheadProcessBlockSize(int blockSize);
    int getRenderAheadProcessBlockSize() const noexcept;
    // Message thread, while callbacks may arrive (they answer with silence meanwhile): sizes
    // the graph for the current block sizes and restarts the worker. False when nothing was
    // prepared (not mode 1, no device started, or a render that would not finish).
    bool reprepareForProcessBlockSize();
    // Any thread: what was rendered ahead is stale.
    void requestRenderAheadFlush();
    // Any thread: the next blocks and 24 after the last live sound render directly.
    void requestLowLatencyLiveBypass();
    // Manual pad triggers and commands 2 to 10.
    static bool audioCommandRequestsLowLatencyBypass(const AudioCommand& command) noexcept;
    // Any thread: frames rendered ahead and not yet played.
    int renderAheadReadyFrames() const noexcept;

    // --- Timeline input capture and monitoring (PadAuditionEngineInputCapture.cpp) ---------
    // Message thread. Starting forgets unread frames; with waitForTransport nothing is captured
    // while the transport stands. Stopping keeps what is ready readable.
    void startTimelineInputCapture(bool waitForTransport);
    void stopTimelineInputCapture();
    bool isTimelineInputCaptureRequested() const noexcept;
    bool isTimelineInputCaptureActive() const noexcept;
    std::int64_t getTimelineInputCaptureStartTick() const noexcept; // of the first stretch
    std::int64_t getTimelineInputCaptureTotalSamples() const noexcept;
    int getTimelineInputCaptureInputChannels() const noexcept;
    // Up to destination's length of captured frames into its first 16 channels; the count.
    int readTimelineInputCapture(juce::AudioBuffer<float>& destination);
    // The same, appending the stretches that begin within the frames read.
    int readTimelineInputCapture(juce::AudioBuffer<float>& destination,
                                 std::vector<TimelineInputCaptureStretch>& stretches);

private:
    friend class PadAuditionEngineTestAccess;

    // Stops what plays, takes the checked contents and leaves the transport stopped at their
    // playhead.
    void commitSequencerState(std::unique_ptr<SequencerStateDocument::Contents> loaded);

    // The collaborators, in the order they are built. A collaborator handed one built after it
    // only keeps the reference until the engine is whole.
    std::shared_ptr<const AudioClock> clock; // times callbacks and stamps playheads
    AudioDeviceFormat deviceFormat;
    std::atomic<std::uint64_t> deviceStarts { 0 };
    PadVoicePool voicePool;
    TransportTiming transportTiming;
    AudioRenderGate renderGate;
    AudioEngineHealth health;
    SequencerChangeEffects sequencerEffects { commandSender, timelineClips, sequencerPlayback, transportTiming,
                                             renderAhead };
    SequencerPlayback sequencerPlayback { sequencerEffects, transportTiming };
    MixerGraph mixerGraph;
    InstrumentPlayback instruments; // large fixed tables: the engine lives on the heap
    MixerRoutingHandover mixerRouting;
    MixerInsertStage mixerInserts { transportTiming.transport() };
    MasterLiveEffects liveEffects; // after the mix
    PadPlayheadBoard padPlayheads;
    PadPlayheadPublisher playheads { padPlayheads, transportTiming, *clock, voicePool, instruments };
    EngineCommandHandlers commandHandlers { voicePool, instruments, mixerInserts, deviceFormat, health, playheads };
    AudioCommandQueue commands { commandHandlers };
    PadPlaybackPreparation padPreparation;
    RenderAheadWorker renderAhead;
    AudioCommandSender commandSender { commands, health, renderAhead };
    MetronomeAndCountIn metronome;
    TimelineClipPlayback timelineClips; // within the pad samples' decode bounds
    TimelineInputCapture timelineInputCapture;
    EngineBlockPipeline blockPipeline { { *clock, deviceFormat, renderGate, health, transportTiming, metronome,
                                          timelineInputCapture, sequencerPlayback, mixerRouting, mixerInserts,
                                          timelineClips, commands, commandHandlers, voicePool, instruments,
                                          mixerGraph, liveEffects, playheads, renderAhead } };
};

} // namespace nolk::audio
