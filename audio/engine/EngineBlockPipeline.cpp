#include "audio/engine/EngineBlockPipeline.h"

#include "audio/engine/AudioClock.h"
#include "audio/engine/AudioCommandQueue.h"
#include "audio/engine/AudioDeviceFormat.h"
#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/AudioRenderGate.h"
#include "audio/engine/AudioRenderingThread.h"
#include "audio/engine/EngineCommandHandlers.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/GlobalPadIndex.h"
#include "audio/engine/InstrumentPlayback.h"
#include "audio/engine/MasterLiveEffects.h"
#include "audio/engine/MetronomeAndCountIn.h"
#include "audio/engine/MixerGraph.h"
#include "audio/engine/MixerInsertStage.h"
#include "audio/engine/MixerRoutingHandover.h"
#include "audio/engine/PadPlayheadPublisher.h"
#include "audio/engine/PadVoicePool.h"
#include "audio/engine/SequencerPlayback.h"
#include "audio/engine/TimelineClipPlayback.h"
#include "audio/engine/TimelineInputCapture.h"
#include "audio/engine/TransportTiming.h"
#include "sequencer/realtime/ScheduledPadEvent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace nolk::audio
{

namespace
{
// Made before any block renders, so a release without a route allocates and locks nothing.
const std::string noInstrumentId;

// The most channels a block rendered in pieces may have on each side (their pointers are moved
// along on the stack).
constexpr int maximumPieceChannels = 128;

std::uint64_t roundedMicros(double micros) noexcept
{
    return micros > 0.0 ? static_cast<std::uint64_t>(std::llround(micros)) : 0;
}

bool allChannelsPresent(float* const* channels, int count) noexcept
{
    if (count > 0 && channels == nullptr)
        return false;
    for (int channel = 0; channel < count; ++channel)
        if (channels[channel] == nullptr)
            return false;
    return true;
}
} // namespace

// Device callback ----------------------------------------------------------------------------

void EngineBlockPipeline::renderDeviceCallback(const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples)
{
    const ScopedAudioRenderingThread rendering;
    // Denormal numbers flushed to zero for the whole block (voices, gain glides, delay lines,
    // the output stage's blockers, hosted plug-ins): a decaying tail near zero would otherwise
    // cost a hundred times its normal time. An offline render runs through here as well.
    const juce::ScopedNoDenormals noDenormals;
    const double startSeconds = parts.clock.nowSeconds();
    const int samples = std::max(numSamples, 0);
    const int outputCount = std::max(numOutputs, 0);
    parts.health.countCallback();
    parts.renderGate.noteCallbackBlockSize(samples);

    // Every output channel starts silent, whatever happens below.
    const bool outputsPresent = allChannelsPresent(outputs, outputCount);
    for (int channel = 0; channel < outputCount; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear(outputs[channel], samples);

    // Counted in flight before the re-preparation flag is read: a re-preparation that set the
    // flag first is seen here, and one that sets it later waits for this block. A block that
    // sees the flag leaves the count again before it answers with silence, touching nothing
    // the re-preparation changes.
    bool rendered = false;
    {
        const AudioRenderGate::InFlight inFlight(parts.renderGate);
        if (! parts.renderGate.reprepareInProgress() && outputsPresent)
        {
            renderDeviceBlock(inputs, std::max(numInputs, 0), outputs, outputCount, samples);
            rendered = true;
        }
    }
    if (! rendered)
        answerWithSilence();

    recordCallbackTiming(startSeconds, samples);
}

// A sound server may lengthen its period while it plays: until the graph is prepared for the new
// length, each block is rendered in pieces the graph holds rather than answered with silence.
void EngineBlockPipeline::renderDeviceBlock(const float* const* inputs, int numInputs, float* const* outputs,
                                            int numOutputs, int numSamples)
{
    const int piece = parts.mixer.blockSize();
    if (piece <= 0 || numSamples <= piece || numInputs > maximumPieceChannels || numOutputs > maximumPieceChannels)
    {
        renderDevicePiece(inputs, numInputs, outputs, numOutputs, numSamples);
        return;
    }
    const bool withInputs = inputs != nullptr && numInputs > 0;
    std::array<const float*, maximumPieceChannels> pieceInputs {};
    std::array<float*, maximumPieceChannels> pieceOutputs {};
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        for (int channel = 0; withInputs && channel < numInputs; ++channel)
            pieceInputs[static_cast<size_t>(channel)] = inputs[channel] != nullptr ? inputs[channel] + offset : nullptr;
        for (int channel = 0; channel < numOutputs; ++channel)
            pieceOutputs[static_cast<size_t>(channel)] = outputs[channel] + offset;
        renderDevicePiece(withInputs ? pieceInputs.data() : inputs, numInputs, pieceOutputs.data(), numOutputs,
                          std::min(piece, numSamples - offset));
    }
}

void EngineBlockPipeline::renderDevicePiece(const float* const* inputs, int numInputs, float* const* outputs,
                                            int numOutputs, int numSamples)
{
    if (AudioDeviceFormat::wrapsWithoutAllocation(numOutputs))
    {
        juce::AudioBuffer<float> output(outputs, numOutputs, numSamples); // refers to the device's memory
        output.clear();
        if (! answerFromRenderAhead(inputs, numInputs, output, numSamples))
        {
            renderBlock(inputs, numInputs, output, numSamples, true);
            parts.renderAhead.directBlockRendered();
        }
        return;
    }

    // Wrapping this many channels would allocate a channel list on the audio thread, so such a
    // device is rendered into a buffer prepared when it started and copied out.
    auto* wideOutput = parts.deviceFormat.wideOutputFor(numOutputs, numSamples);
    if (wideOutput == nullptr)
    {
        answerWithSilence();
        return;
    }
    if (! answerFromRenderAhead(inputs, numInputs, *wideOutput, numSamples))
    {
        renderBlock(inputs, numInputs, *wideOutput, numSamples, true);
        parts.renderAhead.directBlockRendered();
    }
    parts.deviceFormat.copyWideOutput(outputs, numOutputs, numSamples);
}

bool EngineBlockPipeline::answerFromRenderAhead(const float* const* inputs, int numInputs,
                                                juce::AudioBuffer<float>& output, int numSamples)
{
    const bool inputsWanted = inputs != nullptr && numInputs > 0 && parts.routing.audioInputWanted();
    switch (parts.renderAhead.answerCallback(inputsWanted, output, numSamples))
    {
        case RenderAheadWorker::Answer::played: return true;
        case RenderAheadWorker::Answer::silence: parts.mixer.publishSilentMeters(); return true;
        case RenderAheadWorker::Answer::direct:
        default: return false;
    }
}

void EngineBlockPipeline::answerWithSilence()
{
    parts.health.countSilentBlock();
    parts.mixer.publishSilentMeters();
}

void EngineBlockPipeline::recordCallbackTiming(double startSeconds, int numSamples)
{
    const double elapsedMicros = std::max(parts.clock.nowSeconds() - startSeconds, 0.0) * 1000000.0;
    const double rate = parts.deviceFormat.sampleRate();
    const double deadlineMicros =
        rate > 0.0 && numSamples > 0 ? static_cast<double>(numSamples) * 1000000.0 / rate : 0.0;
    parts.health.recordCallbackTiming(roundedMicros(elapsedMicros), roundedMicros(deadlineMicros), numSamples);
}

// One block ------------------------------------------------------------------------------------

void EngineBlockPipeline::renderBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                      int numSamples, bool fromDeviceCallback)
{
    const AudioRenderGate::GraphRender graphRender(parts.renderGate);
    const double rate = parts.deviceFormat.sampleRate();

    parts.transportTiming.stampBlock(parts.clock.nowSeconds(), numSamples, rate);
    const auto block = advanceTransport(numSamples);
    parts.transportTiming.publishUiSnapshot(block);
    if (fromDeviceCallback)
        parts.inputCapture.capture(inputs, numInputs, numSamples, block);

    parts.health.noteScheduledEvents(parts.sequencer.scheduleBlock(block));
    parts.metronome.queueRecordingClicks(block, parts.transportTiming.barTicks(), rate);

    if (! output.hasBeenCleared())
        output.clear(0, std::min(numSamples, output.getNumSamples()));

    // Buses smaller than the block: silence, and the commands wait for a block that renders.
    if (output.getNumChannels() > parts.mixer.channels() || numSamples > parts.mixer.blockSize())
    {
        answerWithSilence();
        return;
    }

    renderWithBlockSnapshots(inputs, numInputs, output, numSamples, fromDeviceCallback, block);
    noteDirectBlockForBypass();
}

// The block's transport, or a standing one while a count-in runs.
sequencer::TransportBlockInfo EngineBlockPipeline::advanceTransport(int numSamples)
{
    auto& transport = parts.transportTiming.transport();
    if (parts.metronome.takeRequests())
    {
        transport.processBlock(0); // takes the seek to the count-in's target
        parts.metronome.startCountIn();
    }

    if (! parts.metronome.isCountingIn())
        return transport.processBlock(numSamples);

    // Counting in: the transport stands still and the block plays no sequencer event, also in
    // the block where the count-in ends; the transport plays from the next one.
    sequencer::TransportBlockInfo block;
    block.bpm = transport.getTempoBpm();
    block.numSamples = numSamples;
    if (const auto playFrom = parts.metronome.advanceCountIn(numSamples, block.bpm, parts.deviceFormat.sampleRate(),
                                                             parts.transportTiming.barTicks()))
    {
        // Applied at once, so the next block plays from the target.
        transport.playFromTick(*playFrom);
        transport.applyPendingCommand();
    }
    return block;
}

void EngineBlockPipeline::renderWithBlockSnapshots(const float* const* inputs, int numInputs,
                                                   juce::AudioBuffer<float>& output, int numSamples,
                                                   bool fromDeviceCallback, const sequencer::TransportBlockInfo& block)
{
    takeBlockSnapshots();
    drainCommands(fromDeviceCallback);
    takeKillAllRequest();

    if (parts.transportTiming.takePositionJump(block))
        handleTransportPositionJump();

    if (canUseFastIdleMixerPath(inputs, numInputs, block))
    {
        settleIdleMixer();
        parts.mixer.publishSilentMeters();
        parts.playheads.publish();
    }
    else
    {
        renderMixedBlock(inputs, numInputs, output, numSamples, block);
        parts.voices.removeEndedVoices();
        parts.playheads.publish();
    }

    releaseBlockSnapshots();
}

// Held until the block is done; meanwhile the message thread writes only other slots. A
// routing whose plug-in latencies moved makes what was rendered ahead stale.
void EngineBlockPipeline::takeBlockSnapshots()
{
    parts.sequencer.takePads();
    const auto* routing = takeRouting();
    if (routing != nullptr && parts.inserts.refreshLatencyMap(*routing))
        parts.renderAhead.requestFlush();
    parts.clips.take();
}

void EngineBlockPipeline::releaseBlockSnapshots()
{
    parts.sequencer.releasePads();
    parts.clips.release();
    releaseRouting();
}

void EngineBlockPipeline::drainCommands(bool processAll)
{
    parts.commands.drain(processAll, [this] { parts.playheads.publish(); });
}

// A panic that found the ring full.
void EngineBlockPipeline::takeKillAllRequest()
{
    if (parts.commands.takeKillAllRequest())
        parts.ownHandlers.killAllWithoutHostedNoteOffs();
}

// After a play, stop, seek or count-in change: the sequencer's voices are released, clip play
// states forgotten, the delay lines emptied and the route smoothing primed.
void EngineBlockPipeline::handleTransportPositionJump()
{
    parts.ownHandlers.releaseAllSequencerVoices();
    parts.clips.forgetPlayStates();
    parts.inserts.resetDelayLines();
    if (parts.routing.current() != nullptr)
        parts.mixer.primeSmoothing(*parts.routing.current());
}

bool EngineBlockPipeline::canUseFastIdleMixerPath(const float* const* inputs, int numInputs,
                                                  const sequencer::TransportBlockInfo& block) const
{
    return ! block.playing && parts.sequencer.scheduledCount() == 0 && parts.voices.noneListed()
           && ! parts.instruments.hasActiveWork() && ! parts.metronome.anyClickActive()
           && ! parts.inputCapture.isRequestedOrActive() && ! routingKeepsMixerAwake(inputs, numInputs)
           && parts.liveEffects.isIdle();
}

// On the idle path: primes the route smoothing, forgets clip play states and zeroes the output
// DC blockers, touching no bus.
void EngineBlockPipeline::settleIdleMixer()
{
    if (parts.routing.current() != nullptr)
        parts.mixer.primeSmoothing(*parts.routing.current());
    parts.clips.forgetPlayStates();
    parts.mixer.resetDcBlockers();
}

void EngineBlockPipeline::renderMixedBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                           int numSamples, const sequencer::TransportBlockInfo& block)
{
    parts.mixer.beginBlock(numSamples);

    // Voices and pad routing are split at the events' offsets, so a triggered voice starts on
    // its exact sample; the events arrive sorted by offset.
    int renderedTo = 0;
    const int eventCount = parts.sequencer.scheduledEventCount();
    const auto offsetOf = [this, numSamples](int event) {
        return std::clamp(parts.sequencer.scheduledEvent(event).sampleOffset, 0, numSamples);
    };
    for (int first = 0; first < eventCount;)
    {
        const int offset = offsetOf(first);
        int end = first + 1;
        while (end < eventCount && offsetOf(end) == offset)
            ++end;
        if (offset > renderedTo)
        {
            renderPadSegment(inputs, numInputs, renderedTo, offset - renderedTo);
            renderedTo = offset;
        }
        applySequencerEvents(first, end);
        first = end;
    }
    if (renderedTo < numSamples)
        renderPadSegment(inputs, numInputs, renderedTo, numSamples - renderedTo);

    renderWholeBlockStages(inputs, numInputs, output, numSamples, block);
}

// Voices, MIDI-instrument audio returns and pad-to-group routing for part of the block.
void EngineBlockPipeline::renderPadSegment(const float* const* inputs, int numInputs, int startSample, int numSamples)
{
    const auto* routing = parts.routing.current();
    renderVoices(startSample, numSamples);
    parts.mixer.mixPadAudioReturns(routing, inputs, numInputs, startSample, numSamples);
    parts.mixer.routePadsToGroups(routing, parts.inserts, startSample, numSamples, parts.deviceFormat.sampleRate());
}

// Hosted instrument pads and sample voices, each into its pad's bus.
void EngineBlockPipeline::renderVoices(int startSample, int numSamples)
{
    const auto* routing = parts.routing.current();
    if (routing == nullptr)
        return; // without a routing nothing renders, and no voice advances

    auto& buses = parts.mixer.buses();
    parts.instruments.renderPads(routing, buses, parts.inserts.currentHost(), startSample, numSamples);

    // Voices apply only their own gains and pan; the pad's strip is applied once per bus when
    // the pad buses are mixed into their groups.
    parts.voices.render(startSample, numSamples, parts.mixer.voiceRoute(),
                        [routing, &buses](const PadAuditionVoice& voice) -> juce::AudioBuffer<float>* {
                            const int padIndex = globalPadIndexOf(voice.padTrackId());
                            if (padIndex < 0)
                            {
                                // A voice of no pad, such as the browser's preview, is heard
                                // through the master.
                                buses.masterMixBusActive = true;
                                return &buses.masterMixBus();
                            }
                            const auto pad = static_cast<std::size_t>(padIndex);
                            if (! routing->padRoutes[pad].isRouted())
                                return nullptr; // without a group it neither sounds nor advances
                            buses.padBusHasSignal[pad] = 1;
                            buses.padBusDirty[pad] = 1;
                            return &buses.padBus(padIndex);
                        });
}

// Timeline clips, instrument tracks, monitored inputs, track and group mixing with inserts and
// delay compensation, live effects, metronome clicks, the output safety stage and the meters.
void EngineBlockPipeline::renderWholeBlockStages(const float* const* inputs, int numInputs,
                                                 juce::AudioBuffer<float>& output, int numSamples,
                                                 const sequencer::TransportBlockInfo& block)
{
    const auto* routing = parts.routing.current();
    const double rate = parts.deviceFormat.sampleRate();
    parts.clips.render(parts.sequencer.timelineAudioEnabled(), block, { routing, &parts.mixer.buses(), rate });
    parts.instruments.renderTracks(routing, parts.mixer.buses(), parts.inserts.currentHost(), 0, numSamples);
    parts.mixer.monitorTrackInputs(routing, inputs, numInputs, numSamples);
    parts.mixer.routeTracksToMix(routing, parts.inserts, numSamples, rate);
    parts.mixer.mixGroupsToOutput(routing, parts.inserts, output, numSamples, rate);
    parts.liveEffects.process(output, numSamples, output.getNumChannels(), block, rate);
    // Clicks skip the mix and the live effects and reach every output channel.
    parts.metronome.renderClicks(output, 0, numSamples);
    parts.mixer.applyOutputSafety(output, numSamples);
    parts.mixer.publishBlockMeters();
    countNonFiniteFaults();
}

// What the block's inserts, live effects and output stage met of samples that are not
// numbers or infinite. The meters cannot show them: the diagnostics do.
void EngineBlockPipeline::countNonFiniteFaults() noexcept
{
    const auto live = parts.liveEffects.takeNonFiniteCounts();
    parts.health.countNonFinite(live.samplesReplaced + parts.mixer.takeOutputNonFiniteSamples(),
                                live.slotResets + parts.inserts.takeNonFiniteResets());
}

// Sequencer events -----------------------------------------------------------------------------

void EngineBlockPipeline::applySequencerEvents(int firstEvent, int endEvent)
{
    const int last = std::min(endEvent, sequencer::SequencerPlaybackScheduler::maximumEventsPerBlock);
    for (int event = std::max(firstEvent, 0); event < last; ++event)
        applySequencerEvent(parts.sequencer.scheduledEvent(event));
}

void EngineBlockPipeline::applySequencerEvent(const sequencer::ScheduledPadEvent& event)
{
    if (parts.sequencer.isSuppressed(event))
        return;
    if (event.instrumentTrack)
    {
        if (event.noteOn)
            triggerSequencerInstrumentTrack(event);
        else
            releaseSequencerInstrumentTrack(event); // found by track id alone once the route is gone
    }
    else if (event.noteOn)
    {
        triggerSequencerPad(event);
    }
    else
    {
        releaseSequencerPad(event);
    }
}

void EngineBlockPipeline::triggerSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    const auto* playback = parts.sequencer.heldPad(event.globalPadIndex);
    if (playback == nullptr)
        return;

    PadTriggerRequest trigger;
    trigger.source = PadTriggerSource::sequencer;
    trigger.globalPadIndex = event.globalPadIndex;
    trigger.key = event.key;
    trigger.velocity = event.velocity;
    trigger.pan = event.panPercent;
    trigger.triggerKey = 0;
    trigger.chopSlice = event.sliceNumber;
    trigger.eventId = event.eventId;
    trigger.tick = event.tick;
    parts.commands.currentHandlers().triggerPreparedPad(*playback, trigger);
}

// Stops the gate voices of exactly this occurrence; one-shot and slice voices play on. The
// occurrence's held notes on MIDI instruments and hosted instruments get their note-offs.
void EngineBlockPipeline::releaseSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    parts.voices.forEachListedVoice(
        [&event](PadAuditionVoice& voice) { voice.releaseSequencerOccurrence(event.eventId, event.tick); });
    parts.instruments.releaseSequencerPadNotes(event, parts.inserts.currentHost());
}

void EngineBlockPipeline::triggerSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    const auto* instrumentId = InstrumentPlayback::routedInstrumentId(parts.routing.current(), event.audioTrackId);
    if (instrumentId == nullptr)
        return;
    parts.commands.currentHandlers().triggerInstrumentTrackOnAudioThread(
        event.audioTrackId, *instrumentId, event.key, event.velocity, event.noteTag, PadTriggerSource::sequencer);
}

void EngineBlockPipeline::releaseSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    // Without a route the track's slot is still found by its id alone.
    const auto* instrumentId = InstrumentPlayback::routedInstrumentId(parts.routing.current(), event.audioTrackId);
    parts.commands.currentHandlers().releaseInstrumentTrackOnAudioThread(
        event.audioTrackId, instrumentId != nullptr ? *instrumentId : noInstrumentId, event.key, event.noteTag);
}

// Mixer routing --------------------------------------------------------------------------------

const MixerRoutingSnapshot* EngineBlockPipeline::takeRouting() noexcept
{
    const auto* routing = parts.routing.take([this](PublishedMixerRouting& published) {
        if (parts.inserts.adopt(published, parts.mixer.format(parts.deviceFormat.sampleRate())))
            parts.renderAhead.requestFlush();
    });
    parts.inserts.beginBlock(routing != nullptr);
    return routing;
}

void EngineBlockPipeline::releaseRouting() noexcept
{
    parts.inserts.endBlock();
    parts.routing.release();
}

bool EngineBlockPipeline::routingHasActiveInsertChain() const noexcept
{
    const auto* current = parts.routing.current();
    if (current == nullptr)
        return false;
    const auto& routing = *current;
    if (! routing.masterRoute.inserts.isEmpty() || ! routing.sendARoute.inserts.isEmpty()
        || ! routing.sendBRoute.inserts.isEmpty())
        return true;
    for (const auto& group : routing.groupRoutes)
        if (! group.inserts.isEmpty())
            return true;
    for (const auto& pad : routing.padRoutes)
        if (! pad.route.inserts.isEmpty())
            return true;
    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < trackCount; ++index)
        if (! routing.audioTrackRoutes[static_cast<std::size_t>(index)].route.inserts.isEmpty())
            return true;
    return false;
}

bool EngineBlockPipeline::routingNeedsAudioInput(const float* const* inputs, int numInputs) const noexcept
{
    const auto* routing = parts.routing.current();
    return numInputs > 0 && inputs != nullptr && routing != nullptr && MixerRoutingHandover::needsAudioInput(*routing);
}

// A routing that has an active insert chain, or (with input monitoring) monitors a present
// device input.
bool EngineBlockPipeline::routingKeepsMixerAwake(const float* const* inputs, int numInputs) const
{
    return routingHasActiveInsertChain() || routingNeedsAudioInput(inputs, numInputs);
}

// Render-ahead ---------------------------------------------------------------------------------

bool EngineBlockPipeline::transportPlayingOrCountingIn() const
{
    return parts.transportTiming.transport().isPlaying() || parts.metronome.isCountInActive();
}

bool EngineBlockPipeline::canPlayAhead(int channels, int blockSize) const
{
    return channels <= parts.mixer.channels() && parts.mixer.blockSize() >= blockSize && transportPlayingOrCountingIn()
           && ! parts.inputCapture.isRequestedOrActive();
}

bool EngineBlockPipeline::canRenderAhead(int blockSize) const
{
    return parts.deviceFormat.sampleRate() > 0.0 && blockSize <= parts.mixer.blockSize()
           && transportPlayingOrCountingIn() && ! parts.inputCapture.isRequestedOrActive();
}

void EngineBlockPipeline::renderBlockAhead(juce::AudioBuffer<float>& block, int blockSize)
{
    const ScopedAudioRenderingThread rendering;
    const juce::ScopedNoDenormals noDenormals; // as for a device block
    renderBlock(nullptr, 0, block, blockSize, false);
}

// A voice started by hand, or an instrument pad or track holding a note played by hand or
// sounding out its tail. MIDI instruments sound outside the engine and do not count.
bool EngineBlockPipeline::hasActiveLowLatencyLiveWork() const
{
    bool liveVoice = false;
    parts.voices.forEachListedVoice([&liveVoice](const PadAuditionVoice& voice) {
        liveVoice = liveVoice || (voice.isActive() && ! voice.isSequencerVoice());
    });
    return liveVoice || parts.instruments.hasLiveHostedWork();
}

void EngineBlockPipeline::noteDirectBlockForBypass()
{
    parts.renderAhead.noteDirectBlock(hasActiveLowLatencyLiveWork());
}

// While no block renders -----------------------------------------------------------------------

void EngineBlockPipeline::prepareBuses(int numChannels, int numSamples)
{
    parts.mixer.prepare(numChannels, numSamples);
    parts.inserts.prepareDelayLines(parts.mixer.format(parts.deviceFormat.sampleRate()), parts.routing.latest());
    parts.routing.emptyDeliveries(MixerRoutingHandover::Delivery::delayLines);
}

void EngineBlockPipeline::prepareGraph(int numChannels, int blockSize)
{
    const int deviceBlock = std::max(blockSize, 0);
    parts.health.deviceStarted(deviceBlock);
    parts.renderGate.setDeviceBlockSize(deviceBlock);
    parts.renderAhead.prepare(numChannels);
    const int graphBlockSize = parts.renderAhead.isRenderAheadMode()
                                   ? std::max(parts.renderAhead.scratchBlockSize(), deviceBlock)
                                   : deviceBlock;
    prepareBuses(std::max(numChannels, 0), graphBlockSize);
    parts.deviceFormat.prepareWideOutput(numChannels, blockSize);
    prepareProcessors();
}

// Live effects and insert banks for the prepared bus size. Preparing the rack gives it its
// default slots, so the user's settings go back in at once.
void EngineBlockPipeline::prepareProcessors()
{
    const auto format = parts.mixer.format(parts.deviceFormat.sampleRate());
    parts.liveEffects.prepare(format.sampleRate, format.blockSize, format.channels);
    if (parts.inserts.prepareForGraph(parts.routing.slotRoutings(), parts.routing.latest(), format))
        parts.routing.emptyDeliveries(MixerRoutingHandover::Delivery::insertProcessors);
    parts.routing.forgetApplied(); // the next block brings the audio bank to the routing it takes
}

// Silences the metronome, clears the timeline clip and instrument-track play states and zeroes
// the output DC blockers.
void EngineBlockPipeline::resetOnDeviceStart()
{
    parts.metronome.silenceClicks();
    parts.clips.forgetPlayStates();
    parts.instruments.clearTracks();
    parts.mixer.resetDcBlockers();
}

// Silences the metronome and clears the sequencer's suppressions; resets the playheads, clip
// and instrument-track states, meters and DC blockers; brings the live effects back to the
// user's settings; releases the external inserts and marks the insert banks unprepared.
void EngineBlockPipeline::resetOnDeviceStop()
{
    parts.instruments.clearTracks();
    parts.sequencer.clearSuppressions();
    parts.metronome.silenceClicks();
    parts.clips.forgetPlayStates();
    parts.playheads.publishInactive();
    parts.mixer.publishSilentMeters();
    parts.mixer.resetDcBlockers();
    parts.liveEffects.reapplyControls();
    parts.inserts.release();
    parts.routing.emptyDeliveries(MixerRoutingHandover::Delivery::insertProcessors);
    parts.routing.forgetApplied();
}

} // namespace nolk::audio
