#pragma once

#include "audio/effects/live/LiveFxProcessor.h"
#include "audio/engine/AudioClock.h"
#include "audio/engine/AudioCommand.h"
#include "audio/engine/AudioCommandHandlers.h"
#include "audio/engine/AudioCommandRing.h"
#include "audio/engine/AudioEngineDiagnostics.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "audio/engine/MixerBuses.h"
#include "audio/engine/MixerDelayCompensation.h"
#include "audio/engine/MixerInsertBank.h"
#include "audio/engine/MixerMeterBoard.h"
#include "audio/engine/MixerMeterSnapshot.h"
#include "audio/engine/MixerRouteGainState.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/OutputSafetyStage.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/PadAuditionVoice.h"
#include "audio/engine/PadPlayheadSnapshot.h"
#include "audio/engine/PadPlayheadTable.h"
#include "audio/engine/PreparedAudioCache.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/ScheduledPadEvent.h"
#include "sequencer/realtime/SchedulerBlockResult.h"
#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/SequencerTransport.h"
#include "sequencer/realtime/TransportBlockInfo.h"
#include "sequencer/realtime/TripleBufferHandover.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::audio
{

class PadAuditionEngineTestAccess;

// The whole audio engine and the program's one audio-device callback: the voice pool, the
// sequencer's stores, transport and scheduler, the mixer buses and every mailbox through which
// other threads reach the audio thread. Each block runs through a fixed pipeline; commands
// arrive through a ring of 1024, snapshots through three-slot handovers.
//
// Its fixed tables make it far larger than a thread's stack: always create it on the heap with
// std::make_unique, tests included.
//
// Threads: the message thread constructs, destroys, prepares pads and posts; the device calls
// audioDeviceAboutToStart before and audioDeviceStopped after a run of callbacks, never during
// one. The audio thread never allocates, frees, locks, logs or waits.
class PadAuditionEngine final : public juce::AudioIODeviceCallback,
                                private sequencer::SequencerPatternEngine::Listener,
                                private AudioCommandHandlers
{
public:
    using PreparedPadPlayback = audio::PreparedPadPlayback;
    using AudioCommand = audio::AudioCommand;
    using PreparedAudioCacheKey = audio::PreparedAudioCacheKey;
    using PreparedAudioCacheEntry = audio::PreparedAudioCacheEntry;
    using SequencerPadTable = std::array<PreparedPadPlayback, sequencer::globalPadCount>;

    static constexpr std::size_t commandRingCapacity = 1024;

    // What audition reports.
    static constexpr int auditionPosted = 0;
    static constexpr int auditionFileMissing = 2;    // nothing prepared and no sample file
    static constexpr int auditionUnplayable = 3;     // nothing prepared although the file exists
    static constexpr int auditionCommandRingFull = 4; // prepared, but the trigger was not posted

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
    // mixes with from its next block on. With prepareExternalPlugins the routing's hosted
    // plug-ins are prepared on the calling thread, once a plug-in host is attached.
    void publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins);
    // The slot the next publication writes: neither the published one nor the one being read.
    int chooseWritableMixerRoutingSnapshot() const noexcept;
    // Whether the routing takes device input: a routed pad with an audio return channel, or a
    // monitored track with an input channel.
    static bool mixerRoutingSnapshotNeedsAudioInput(const MixerRoutingSnapshot& routing) noexcept;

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

private:
    friend class PadAuditionEngineTestAccess;

    // Below this many channels JUCE wraps a device buffer without allocating a channel list.
    static constexpr int channelsWrappedWithoutAllocation = 32;

    // Block pipeline.
    void renderDeviceBlock(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                           int numSamples);
    void renderAudioBlockDirect(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                int numSamples, bool fromDeviceCallback);
    void renderWithBlockSnapshots(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                  int numSamples, bool fromDeviceCallback, const sequencer::TransportBlockInfo& block);
    void renderMixedBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output, int numSamples,
                          const sequencer::TransportBlockInfo& block);
    void recordAudioCallbackTiming(double startSeconds, int numSamples);
    void stampPlayheadTimes(int numSamples);
    bool canUseFastIdleMixerPath(const float* const* inputs, int numInputs,
                                 const sequencer::TransportBlockInfo& block) const;
    void answerBlockWithSilence();
    void cleanupInactiveVoiceIndices();
    void finishAudioCallbackReadPointers();
    sequencer::TransportBlockInfo processSequencerTransportBlock(int numSamples);

    // Stages that later parts of the engine fill in (PadAuditionEngineStages.cpp).
    bool tryRenderAheadAudioCallback(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                     int numSamples);
    void captureTimelineInput(const float* const* inputs, int numInputs, int numSamples,
                              const sequencer::TransportBlockInfo& block);
    void queueRecordingMetronomeClicks(const sequencer::TransportBlockInfo& block);
    void takeRoutingAndClipSnapshots();
    void handleTransportPositionJump();
    bool hasActiveExternalInstrumentWork() const;
    bool hasActiveMetronomeClickVoice() const;
    bool timelineCaptureRequestedOrActive() const;
    bool mixerRoutingKeepsMixerAwake(const float* const* inputs, int numInputs) const;
    bool liveEffectsIdle() const;
    void settleIdleMixer();
    void renderPadSegment(const float* const* inputs, int numInputs, int startSample, int numSamples);
    void applySequencerEvents(int firstEvent, int endEvent);
    void renderWholeBlockStages(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                int numSamples, const sequencer::TransportBlockInfo& block);
    void publishSilentMeters();
    void updateLowLatencyLiveBypassAfterDirectBlock();
    void requestLowLatencyLiveBypass();
    void requestRenderAheadFlush();
    void stopRenderAheadThread();
    void resetPlaybackStatesOnDeviceStart();
    void resetPlaybackStatesOnDeviceStop();
    void prepareProcessorsForBlockSize();
    void releaseAllSequencerMidiInstrumentNotes();
    void processLiveEffects(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                            const sequencer::TransportBlockInfo& block);
    void reapplyLiveEffectControls();

    // Mixer routing (PadAuditionEngineMixerRouting.cpp). The audio thread takes the published
    // routing at the start of a block and holds its slot until the block is done.
    const MixerRoutingSnapshot* currentMixerRoutingSnapshotForAudio() noexcept;
    void releaseMixerRoutingForAudio() noexcept;
    MixerInsertBankFormat currentInsertBankFormat() const noexcept;
    void prepareAudioInsertBank();
    void releaseAudioInsertBank();
    int audioTrackRouteIndexForId(std::uint64_t trackId) const noexcept;
    bool mixerRoutingHasActiveInsertChain() const noexcept;

    // Mixer bus graph (PadAuditionEngineMixer.cpp), audio thread.
    void routePadBusesToGroups(int startSample, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void routeAudioTrackBusesToMix(int numSamples, MixerMeterSnapshot& meters) noexcept;
    void mixGroupBusesToOutput(juce::AudioBuffer<float>& output, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void mixGroupBusesIntoMixBus(int outputChannels, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void mixSendReturnsIntoMixBus(int outputChannels, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void mixMasterIntoOutput(juce::AudioBuffer<float>& output, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void applyOutputSafetyStage(juce::AudioBuffer<float>& output, int numSamples, MixerMeterSnapshot& meters) noexcept;
    void processInsertChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                            int numSamples) noexcept;
    void primeMixerRouteSmoothingForSnapshot(const MixerRoutingSnapshot& routing) noexcept;
    void resetMixerRouteGains() noexcept;
    float mixerRouteSmoothingCoefficient() const noexcept;
    void publishMixerMeters(const MixerMeterSnapshot& meters) noexcept;

    // Device lifecycle.
    void prepareProcessingGraphForBlockSize(int numChannels, int blockSize);
    void prepareWideOutput(int numChannels, int blockSize);

    // Commands.
    void drainAudioCommands(bool processAll);
    void processAudioCommand(const AudioCommand& command);
    void takeKillAllRequest();
    void forceKillActiveVoices();

    // Command handlers of the engine itself.
    void triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger) override;
    void triggerInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int velocity, int triggerKey, PadTriggerSource source) override;
    void releaseInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId, const std::string& instrumentId, int note,
                                             int triggerKey) override;
    void stopInstrumentTrackOnAudioThread(std::uint64_t instrumentTrackId) override;
    void stopPadOnAudioThread(const domain::PadTrackId& padTrackId, bool manualOnly) override;
    void stopPadTriggerOnAudioThread(const domain::PadTrackId& padTrackId, int triggerKey, bool manualOnly) override;
    void updateLoopParametersOnAudioThread(const domain::PadTrackId& padTrackId,
                                           const domain::LoopSettings& loopSettings) override;
    void updateCharacterEngineStateOnAudioThread(const domain::PadTrackId& padTrackId,
                                                 const domain::CharacterEngineState& state) override;
    void updateAuditionVelocityGainOnAudioThread(const domain::PadTrackId& padTrackId, float gain,
                                                 bool manualOnly) override;
    void killAllOnAudioThread() override;
    void releaseAllSequencerVoices() override;

    // Voices (PadAuditionEngineVoices.cpp).
    void renderVoices(int startSample, int numSamples);
    void renderActiveInstrumentPads(int startSample, int numSamples);
    int activeVoiceCountForPad(const domain::PadTrackId& padTrackId) const noexcept;
    std::size_t oldestActiveVoiceIndexForPad(const domain::PadTrackId& padTrackId) const noexcept;
    std::size_t oldestActiveVoiceIndex() const noexcept;
    std::optional<std::size_t> findInactiveVoiceIndex() const noexcept;
    void activateVoiceIndex(std::size_t index) noexcept;
    void forceKillVoicesOfPad(const domain::PadTrackId& padTrackId) noexcept;
    void forceKillVoicesOfMuteGroup(int muteGroup) noexcept;
    void handleVoiceExhaustion() noexcept;

    // Playheads (PadAuditionEnginePlayheads.cpp).
    void publishPlayheadSnapshots();
    void resetPlayheadSnapshots();

    // Sequencer.
    void sequencerPatternEngineChanged() override;
    void publishSequencerPadsSnapshot();

    PadAuditionEngineOptions options;
    const AudioClock* clock;
    std::vector<PadAuditionVoice> voices; // never resized after construction
    std::vector<std::size_t> activeVoiceIndices;
    std::size_t voiceSearchStart { 0 };
    std::uint32_t triggerSerial { 0 };
    double sampleRate { 44100.0 };
    sequencer::SequencerTransport sequencerTransport;

    std::atomic<bool> reprepareInProgress { false };
    std::atomic<std::int32_t> renderCallsInFlight { 0 };
    std::atomic<std::int32_t> deviceBlockSize { 0 };

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerPlaybackScheduler playbackScheduler;
    std::unique_ptr<sequencer::PatternPlaybackSnapshot> patternPlaybackScratch;
    std::array<sequencer::ScheduledPadEvent, sequencer::SequencerPlaybackScheduler::maximumEventsPerBlock>
        scheduledEvents {};
    sequencer::SchedulerBlockResult schedulerBlockResult;

    SequencerPadTable sequencerPads;                                    // message thread
    sequencer::TripleBufferHandover<SequencerPadTable> sequencerPadSnapshots; // handed to the audio thread
    const SequencerPadTable* currentSequencerPads { nullptr };          // this block's, audio thread

    // A published routing with the number of its publication, by which the audio thread knows
    // whether the routing it takes is the one its insert bank already reflects.
    struct PublishedMixerRouting
    {
        MixerRoutingSnapshot routing;
        std::uint64_t publication { 0 };
    };
    using MixerRoutingHandover = sequencer::TripleBufferHandover<PublishedMixerRouting>;

    MixerRoutingSnapshot latestMixerRouting;      // publisher: the last published routing
    MixerRoutingHandover mixerRoutingSnapshots;   // handed to the audio thread
    std::uint64_t mixerRoutingPublications { 0 }; // publisher
    std::atomic<bool> routingNeedsAudioInput { false };
    std::optional<MixerRoutingHandover::ReadAccess> mixerRoutingAccess; // audio thread, during a block
    const MixerRoutingSnapshot* currentMixerRouting { nullptr };       // this block's, audio thread
    // The insert processors. Prepared only off the audio thread; the audio thread brings them
    // to each new routing and runs them.
    std::unique_ptr<MixerInsertBank> audioInsertBank;
    MixerInsertBank* currentInsertBank { nullptr }; // this block's, when prepared for the format
    std::uint64_t appliedMixerRouting { 0 };        // the publication the bank reflects, 0 none

    MixerBuses mixerBuses;
    // The strip voices render through: unity, centred, no inserts. Made once, as a strip with
    // room for its inserts is too large to build on the audio thread every block.
    const MixerChannelRoute neutralVoiceRoute {};
    MixerDelayCompensation mixerDelayCompensation;
    std::array<MixerRouteGainState, MixerRoutingSnapshot::padRouteCount> padRouteGains {};
    std::array<MixerRouteGainState, MixerRoutingSnapshot::groupRouteCount> groupRouteGains {};
    std::array<MixerRouteGainState, MixerRoutingSnapshot::audioTrackRouteCapacity> trackRouteGains {};
    MixerRouteGainState masterRouteGain;
    OutputSafetyStage outputSafetyStage;
    live::LiveFxProcessor liveFx;                // master live effects, after the mix
    live::LiveEffectsSnapshot liveEffectControls; // message thread: what the user set
    MixerMeterSnapshot mixerBlockMeters; // audio thread: the peaks of the block being rendered
    MixerMeterBoard publishedMeters;
    // Output of devices with too many channels to wrap without allocating (see renderDeviceBlock).
    juce::AudioBuffer<float> wideOutput;
    int wideOutputChannels { 0 };
    int wideOutputSamples { 0 };

    std::uint64_t lastTransportGeneration { 0 };
    double playheadReferenceTime { 0.0 };
    double playheadHorizon { 0.0 };

    PadPlayheadTable padPlayheads;
    std::array<PadPlayheadSnapshot, PadPlayheadTable::padCount> playheadScratch {}; // audio thread

    AudioCommandRing<AudioCommand, commandRingCapacity> commandRing;
    std::atomic<bool> killAllPending { false };
    AudioCommandHandlers* commandHandlers { this };

    PreparedAudioCache preparedAudioCache;
    AudioEngineDiagnostics diagnostics;
};

} // namespace nolk::audio
