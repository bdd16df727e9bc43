#pragma once

#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/MixerInsertStageTestAccess.h"
#include "tests/support/RenderAheadWorkerTestAccess.h"

#include <memory>
#include <optional>

namespace nolk::audio
{

// Tests' view of the engine's insides and their hooks into it. Everything here runs on the
// test's thread while no block renders, unless said otherwise.
class PadAuditionEngineTestAccess
{
public:
    static std::size_t voiceCount(const PadAuditionEngine& engine) noexcept { return engine.voicePool.size(); }
    static std::size_t activeVoiceCount(const PadAuditionEngine& engine) noexcept
    {
        return engine.voicePool.listedIndices().size();
    }
    static double sampleRate(const PadAuditionEngine& engine) noexcept { return engine.deviceFormat.sampleRate(); }

    static MixerBuses& buses(PadAuditionEngine& engine) noexcept { return engine.mixerGraph.buses(); }
    // Read-only views of what the voices rendered in the last block, until the mixer routes
    // the pad buses to the output: a pad's bus, and the master mix bus that voices of no pad
    // render into.
    static const juce::AudioBuffer<float>& padBus(PadAuditionEngine& engine, int padIndex) noexcept
    {
        return engine.mixerGraph.buses().padBus(padIndex);
    }
    static const juce::AudioBuffer<float>& masterMixBus(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerGraph.buses().masterMixBus();
    }
    static bool padBusWritten(const PadAuditionEngine& engine, int padIndex) noexcept
    {
        return engine.mixerGraph.buses().padBusDirty.at(static_cast<std::size_t>(padIndex)) != 0;
    }
    static bool masterMixBusActive(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerGraph.buses().masterMixBusActive;
    }
    static std::uint32_t triggerSerial(const PadAuditionEngine& engine) noexcept { return engine.voicePool.lastTriggerSerial(); }
    static const PadAuditionVoice& voice(const PadAuditionEngine& engine, std::size_t index)
    {
        return engine.voicePool.voice(index);
    }
    static const std::vector<std::size_t>& activeVoiceIndices(const PadAuditionEngine& engine) noexcept
    {
        return engine.voicePool.listedIndices();
    }
    static const AudioEngineDiagnostics& diagnostics(const PadAuditionEngine& engine) noexcept
    {
        return engine.health.diagnostics();
    }
    static sequencer::SequencerTransport& transport(PadAuditionEngine& engine) noexcept
    {
        return engine.transportTiming.transport();
    }
    static sequencer::SequencerPlaybackScheduler& scheduler(PadAuditionEngine& engine) noexcept
    {
        return engine.sequencerPlayback.scheduler();
    }
    static const PreparedAudioCache& preparedAudioCache(const PadAuditionEngine& engine) noexcept
    {
        return engine.padPreparation.audioCache();
    }

    // Replaces what carries the commands out; null gives them back to the engine.
    static void setCommandHandlers(PadAuditionEngine& engine, AudioCommandHandlers* handlers) noexcept
    {
        engine.commands.setHandlers(handlers);
    }
    // Any thread: what the processing-graph re-preparation sets while it runs.
    static void setReprepareInProgress(PadAuditionEngine& engine, bool inProgress) noexcept
    {
        engine.renderGate.setReprepareInProgress(inProgress);
    }
    static bool killAllPending(const PadAuditionEngine& engine) noexcept { return engine.commands.isKillAllPending(); }
    // Publishes a pad's playhead as the rendering thread would; `currentPlayhead` then reads it.
    static void publishPlayhead(PadAuditionEngine& engine, const domain::PadTrackId& padTrackId,
                                const PadPlayheadSnapshot& snapshot) noexcept
    {
        engine.padPlayheads.publishEntry(engine.globalPadIndexFromPadTrackId(padTrackId), snapshot);
    }
    static bool recordingMetronomeEnabled(const PadAuditionEngine& engine) noexcept
    {
        return engine.metronome.recordingClicksEnabled();
    }
    static bool countInMetronomeEnabled(const PadAuditionEngine& engine) noexcept
    {
        return engine.metronome.countInClicksEnabled();
    }
    // The tick the transport plays from once the requested count-in is over.
    static std::int64_t countInTargetTick(const PadAuditionEngine& engine) noexcept
    {
        return engine.metronome.countInTargetTick();
    }
    static std::size_t pendingCommandCount(const PadAuditionEngine& engine) noexcept
    {
        return engine.commands.pendingCount();
    }
    static std::uint64_t consumedCommandCount(const PadAuditionEngine& engine) noexcept
    {
        return engine.commands.consumedCount();
    }
    // The drain of one block, as the device (processAll) or the render-ahead worker runs it.
    static void drainAudioCommands(PadAuditionEngine& engine, bool processAll)
    {
        engine.blockPipeline.drainCommands(processAll);
    }

    // The message thread's table and the audio thread's view of it.
    static const PreparedPadPlayback& sequencerPad(const PadAuditionEngine& engine, int padIndex)
    {
        return engine.sequencerPlayback.pad(padIndex);
    }
    static std::optional<PreparedPadPlayback> publishedSequencerPad(PadAuditionEngine& engine, int padIndex)
    {
        return engine.sequencerPlayback.publishedPad(padIndex);
    }

    // The sequencer: the snapshot last built for the scheduler, and the live-record suppression.
    static const sequencer::PatternPlaybackSnapshot& playbackScratch(const PadAuditionEngine& engine) noexcept
    {
        return engine.sequencerPlayback.lastBuiltSnapshot();
    }
    static std::int64_t suppressedUntil(const PadAuditionEngine& engine, std::uint64_t eventId) noexcept
    {
        return engine.sequencerPlayback.suppressedUntil(eventId);
    }

    // Mixer routing. The take and release pair is what the audio thread does around a block;
    // a test thread may play the audio thread with it.
    static const MixerRoutingSnapshot* takeMixerRoutingForAudio(PadAuditionEngine& engine) noexcept
    {
        return engine.blockPipeline.takeRouting();
    }
    static void releaseMixerRoutingForAudio(PadAuditionEngine& engine) noexcept
    {
        engine.blockPipeline.releaseRouting();
    }
    // Audio thread, between a take and a release.
    static int audioTrackRouteIndexForId(const PadAuditionEngine& engine, std::uint64_t trackId) noexcept
    {
        const auto* routing = engine.mixerRouting.current();
        return routing != nullptr ? routing->audioTrackRouteIndex(trackId) : -1;
    }
    static const MixerRoutingSnapshot& latestMixerRouting(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.latest();
    }
    static const MixerRoutingSnapshot& mixerRoutingSlot(PadAuditionEngine& engine, int slot) noexcept
    {
        return engine.mixerRouting.slot(slot).routing;
    }
    static int publishedMixerRoutingSlot(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.publishedSlot();
    }
    static int readingMixerRoutingSlot(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.readingSlot();
    }
    static bool routingNeedsAudioInput(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.audioInputWanted();
    }
    // The number of the last routing published, and (any thread) of the last one the audio
    // side took in.
    static std::uint64_t mixerRoutingPublications(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.publicationCount();
    }
    static std::uint64_t takenMixerRouting(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerRouting.takenPublication();
    }
    // The delay-compensation lines the audio side holds.
    static std::size_t delayLinesWithMemory(const PadAuditionEngine& engine) noexcept
    {
        return engine.mixerInserts.delayLinesWithMemory();
    }
    // The insert banks: the audio thread's, and the publishing thread's one per routing slot.
    static MixerInsertProcessorBank& audioInsertBank(PadAuditionEngine& engine) noexcept
    {
        return MixerInsertStageTestAccess::audioBank(engine.mixerInserts);
    }
    static MixerInsertProcessorBank& mixerInsertBank(PadAuditionEngine& engine, int slot)
    {
        return MixerInsertStageTestAccess::slotBank(engine.mixerInserts, slot);
    }
    // Audio thread, between a take and a release: the strips' compensation delays.
    static int sourcePdcDelaySamples(const PadAuditionEngine&, const MixerInsertProcessorBank& bank,
                                     std::size_t index, bool isAudioTrack) noexcept
    {
        return MixerInsertStage::sourceDelay(bank, index, isAudioTrack);
    }
    static int groupSendPdcDelaySamples(const PadAuditionEngine&, const MixerInsertProcessorBank& bank,
                                        std::size_t index, bool isSend) noexcept
    {
        return MixerInsertStage::groupSendDelay(bank, index, isSend);
    }
    static float mixerRouteSmoothingCoefficient(const PadAuditionEngine& engine) noexcept
    {
        return MixerGraph::smoothingCoefficient(engine.deviceFormat.sampleRate());
    }

    // Timeline audio clips: the message thread's cache and a copy of the published snapshot
    // (empty when none is published); the audio thread's clip states.
    static const TimelineAudioAssetCache& timelineAssetCache(const PadAuditionEngine& engine) noexcept
    {
        return engine.timelineClips.assetCache();
    }
    static std::unique_ptr<TimelineAudioClipSnapshot> publishedTimelineClips(PadAuditionEngine& engine)
    {
        return engine.timelineClips.publishedCopy();
    }
    static int activeTimelineClipStates(const PadAuditionEngine& engine) noexcept
    {
        return engine.timelineClips.activePlayStates();
    }
    // The master live effects rack itself, as the audio thread sees it.
    static const live::LiveFxProcessor& liveEffects(const PadAuditionEngine& engine) noexcept
    {
        return engine.liveEffects.processor();
    }

    // Render-ahead, from any thread.
    static bool renderAheadEngaged(const PadAuditionEngine& engine) noexcept { return engine.renderAhead.isEngaged(); }
    static bool renderAheadFlushRequested(const PadAuditionEngine& engine) noexcept
    {
        return engine.renderAhead.isFlushRequested();
    }
    static std::uint64_t renderAheadFlushGeneration(const PadAuditionEngine& engine) noexcept
    {
        return engine.renderAhead.flushGeneration();
    }
    static int lowLatencyBypassBlocks(const PadAuditionEngine& engine) noexcept
    {
        return engine.renderAhead.lowLatencyBypassBlocks();
    }
    static int renderCallsInFlight(const PadAuditionEngine& engine) noexcept
    {
        return engine.renderGate.rendersInFlight();
    }
    // The most renders of the graph that ever ran at once.
    static int graphRendersPeak(const PadAuditionEngine& engine) noexcept
    {
        return engine.renderGate.graphRendersAtOnceMost();
    }
    // An engine built without its worker thread (options.renderAheadWorkerThread off): one
    // step of the worker, on the test's thread, between device blocks.
    using RenderAheadWorkerStep = RenderAheadWorker::Step;
    static RenderAheadWorkerStep stepRenderAheadWorker(PadAuditionEngine& engine)
    {
        return engine.renderAhead.runStep();
    }
    // Between device blocks: the mark a worker sets while it renders the graph.
    static void setRenderAheadWorkerRendering(PadAuditionEngine& engine, bool rendering) noexcept
    {
        RenderAheadWorkerTestAccess::setWorkerRendering(engine.renderAhead, rendering);
    }
    // While no block renders: the FIFO as if the worker had written frames of this value.
    static bool writeRenderAheadFrames(PadAuditionEngine& engine, int frames, float value)
    {
        return RenderAheadWorkerTestAccess::writeFrames(engine.renderAhead, frames, value);
    }
    // The mixer's bus of an audio track, as the last block left it.
    static const juce::AudioBuffer<float>& trackBus(PadAuditionEngine& engine, int track) noexcept
    {
        return engine.mixerGraph.buses().trackBus(track);
    }
    static void renderMonitoredAudioTrackInputs(PadAuditionEngine& engine, const float* const* inputs,
                                                int numInputs, int numSamples) noexcept
    {
        engine.mixerGraph.monitorTrackInputs(engine.mixerRouting.current(), inputs, numInputs, numSamples);
    }
    static bool mixerRoutingNeedsAudioInput(const PadAuditionEngine& engine, const float* const* inputs,
                                            int numInputs) noexcept
    {
        return engine.blockPipeline.routingNeedsAudioInput(inputs, numInputs);
    }
    static void clearTrackBusSignalFlags(PadAuditionEngine& engine) noexcept { engine.mixerGraph.buses().clearSignalFlags(); }
    static void setTrackBusHasSignal(PadAuditionEngine& engine, int track) noexcept
    {
        engine.mixerGraph.buses().trackBusHasSignal.at(static_cast<std::size_t>(track)) = 1;
    }
    static bool canUseFastIdleMixerPath(const PadAuditionEngine& engine, const float* const* inputs, int numInputs)
    {
        return engine.blockPipeline.canUseFastIdleMixerPath(inputs, numInputs, {});
    }

    // Instruments: the held-note states, and a sequencer event carried out on the test thread
    // between blocks, with the routing taken as a block takes it.
    static const ActiveInstrumentPadState& instrumentPad(const PadAuditionEngine& engine, int padIndex)
    {
        return engine.instruments.pad(padIndex);
    }
    static const ActiveMidiInstrumentPadState& midiInstrumentPad(const PadAuditionEngine& engine, int padIndex)
    {
        return engine.instruments.midiPad(padIndex);
    }
    static const ActiveInstrumentTrackState& instrumentTrack(const PadAuditionEngine& engine, int slot)
    {
        return engine.instruments.track(slot);
    }
    static void applySequencerInstrumentEvent(PadAuditionEngine& engine, const sequencer::ScheduledPadEvent& event)
    {
        engine.blockPipeline.takeRouting();
        if (event.instrumentTrack)
        {
            if (event.noteOn)
                engine.blockPipeline.triggerSequencerInstrumentTrack(event);
            else
                engine.blockPipeline.releaseSequencerInstrumentTrack(event);
        }
        else if (! event.noteOn)
        {
            engine.instruments.releaseSequencerPadNotes(event, engine.externalPluginInsertProcessor());
        }
        engine.blockPipeline.releaseRouting();
    }
};

} // namespace nolk::audio
