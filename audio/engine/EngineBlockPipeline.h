#pragma once

#include "audio/engine/RenderAheadWorker.h"
#include "sequencer/realtime/TransportBlockInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::sequencer
{
struct ScheduledPadEvent;
}

namespace nolk::audio
{

class AudioClock;
class AudioCommandQueue;
class AudioDeviceFormat;
class AudioEngineHealth;
class AudioRenderGate;
class EngineCommandHandlers;
class InstrumentPlayback;
class MasterLiveEffects;
class MetronomeAndCountIn;
class MixerGraph;
class MixerInsertStage;
class MixerRoutingHandover;
class PadPlayheadPublisher;
class PadVoicePool;
class SequencerPlayback;
class TimelineClipPlayback;
class TimelineInputCapture;
class TransportTiming;
struct MixerRoutingSnapshot;

// The engine's block pipeline: what one device callback, or one block rendered ahead, runs
// through, as a fixed list of stages, each a call on one of the collaborators it is handed.
// Also the graph the render-ahead worker renders, and the preparation and resets of the graph
// around a device's start and stop.
//
// Threads: the callback and the stages on the rendering thread, where nothing allocates,
// frees, locks, logs or waits; the preparations and resets while no block renders.
class EngineBlockPipeline final : public RenderAheadGraph
{
public:
    // The collaborators the stages call on, all owned by the engine.
    struct Stages
    {
        const AudioClock& clock;
        AudioDeviceFormat& deviceFormat;
        AudioRenderGate& renderGate;
        AudioEngineHealth& health;
        TransportTiming& transportTiming;
        MetronomeAndCountIn& metronome;
        TimelineInputCapture& inputCapture;
        SequencerPlayback& sequencer;
        MixerRoutingHandover& routing;
        MixerInsertStage& inserts;
        TimelineClipPlayback& clips;
        AudioCommandQueue& commands;
        EngineCommandHandlers& ownHandlers;
        PadVoicePool& voices;
        InstrumentPlayback& instruments;
        MixerGraph& mixer;
        MasterLiveEffects& liveEffects;
        PadPlayheadPublisher& playheads;
        RenderAheadWorker& renderAhead;
    };

    explicit EngineBlockPipeline(const Stages& stages) noexcept : parts(stages) {}

    // Device callback: every output channel silent first, then the block played ahead or
    // rendered, or silence while the graph is re-prepared; the callback's timing is recorded.
    void renderDeviceCallback(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                              int numSamples);
    // One block of the graph into output. Device inputs are captured and every command is
    // drained only for a block rendered for the device.
    void renderBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output, int numSamples,
                     bool fromDeviceCallback);

    // The graph the render-ahead worker renders.
    bool canPlayAhead(int channels, int blockSize) const override;
    bool canRenderAhead(int blockSize) const override;
    void renderBlockAhead(juce::AudioBuffer<float>& block, int blockSize) override;

    // While no block renders -------------------------------------------------------------------
    // Every bus numChannels x numSamples, the delay lines for the latest routing.
    void prepareBuses(int numChannels, int numSamples);
    // Buses, wide output, live effects and inserts for the device block. In render-ahead mode
    // every bus, insert and live effect is sized for the larger of the device block and the
    // worker block, so both run through the same graph.
    void prepareGraph(int numChannels, int blockSize);
    void resetOnDeviceStart();
    void resetOnDeviceStop();

    // Stages the tests run on their own, on the rendering thread ---------------------------------
    // Takes the published routing for the block (the insert stage adopts a new publication) and
    // holds it until releaseRouting.
    const MixerRoutingSnapshot* takeRouting() noexcept;
    void releaseRouting() noexcept;
    // The commands waiting in the queue, carried out in order.
    void drainCommands(bool processAll);
    // Whether the block may skip the mixer: nothing plays, sounds, is captured or keeps it awake.
    bool canUseFastIdleMixerPath(const float* const* inputs, int numInputs,
                                 const sequencer::TransportBlockInfo& block) const;
    // Inputs are present and the block's routing takes them.
    bool routingNeedsAudioInput(const float* const* inputs, int numInputs) const noexcept;
    // A sequencer note on, or off, of an instrument track, through the current handlers.
    void triggerSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event);
    void releaseSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event);

private:
    void renderDeviceBlock(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                           int numSamples);
    void renderDevicePiece(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                           int numSamples);
    bool answerFromRenderAhead(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                               int numSamples);
    void answerWithSilence();
    void recordCallbackTiming(double startSeconds, int numSamples);
    sequencer::TransportBlockInfo advanceTransport(int numSamples);
    void renderWithBlockSnapshots(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                  int numSamples, bool fromDeviceCallback, const sequencer::TransportBlockInfo& block);
    void takeBlockSnapshots();
    void releaseBlockSnapshots();
    void takeKillAllRequest();
    void handleTransportPositionJump();
    void settleIdleMixer();
    void renderMixedBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output, int numSamples,
                          const sequencer::TransportBlockInfo& block);
    void renderPadSegment(const float* const* inputs, int numInputs, int startSample, int numSamples);
    void renderVoices(int startSample, int numSamples);
    void applySequencerEvents(int firstEvent, int endEvent);
    void applySequencerEvent(const sequencer::ScheduledPadEvent& event);
    void triggerSequencerPad(const sequencer::ScheduledPadEvent& event);
    void releaseSequencerPad(const sequencer::ScheduledPadEvent& event);
    void renderWholeBlockStages(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                int numSamples, const sequencer::TransportBlockInfo& block);
    void noteDirectBlockForBypass();
    void countNonFiniteFaults() noexcept;
    bool hasActiveLowLatencyLiveWork() const;
    bool routingHasActiveInsertChain() const noexcept;
    bool routingKeepsMixerAwake(const float* const* inputs, int numInputs) const;
    bool transportPlayingOrCountingIn() const;
    void prepareProcessors();

    Stages parts;
};

} // namespace nolk::audio
