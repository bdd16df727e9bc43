// The block pipeline's stages: what runs between the voices and the output in each block, and
// what is reset when the transport jumps or the device starts and stops.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

// Takes this block's mixer routing and timeline clips, and refreshes the plug-in latencies.
void PadAuditionEngine::takeRoutingAndClipSnapshots()
{
    const auto* routing = takeMixerRoutingForAudio();
    if (routing != nullptr && mixerInserts.refreshLatencyMap(*routing))
        requestRenderAheadFlush();
    timelineClips.take();
}

// Releases the sequencer's voices, forgets clip play states, resets the delay lines and primes
// the route smoothing after a play, stop, seek or count-in change.
void PadAuditionEngine::handleTransportPositionJump()
{
    releaseAllSequencerVoices();
    timelineClips.forgetPlayStates();
    mixerInserts.resetDelayLines();
    if (mixerRouting.current() != nullptr)
        mixerGraph.primeSmoothing(*mixerRouting.current());
}

// A routing that has an active insert chain, or (with input monitoring) monitors a present
// device input.
bool PadAuditionEngine::mixerRoutingKeepsMixerAwake(const float* const* inputs, int numInputs) const
{
    return mixerRoutingHasActiveInsertChain() || mixerRoutingNeedsAudioInput(inputs, numInputs);
}

// On the idle path: primes the route smoothing, forgets clip play states and zeroes the output
// DC blockers, touching no bus.
void PadAuditionEngine::settleIdleMixer()
{
    if (mixerRouting.current() != nullptr)
        mixerGraph.primeSmoothing(*mixerRouting.current());
    timelineClips.forgetPlayStates();
    mixerGraph.resetDcBlockers();
}

// Voices, MIDI-instrument audio returns and pad-to-group routing for part of the block.
void PadAuditionEngine::renderPadSegment(const float* const* inputs, int numInputs, int startSample, int numSamples)
{
    const auto* routing = mixerRouting.current();
    renderVoices(startSample, numSamples);
    mixerGraph.mixPadAudioReturns(routing, inputs, numInputs, startSample, numSamples);
    mixerGraph.routePadsToGroups(routing, mixerInserts, startSample, numSamples, deviceFormat.sampleRate());
}

// Timeline clips, instrument tracks, monitored inputs, track and group mixing with inserts and
// delay compensation, live effects, metronome clicks, the output safety stage and the meters.
void PadAuditionEngine::renderWholeBlockStages(const float* const* inputs, int numInputs,
                                               juce::AudioBuffer<float>& output, int numSamples,
                                               const sequencer::TransportBlockInfo& block)
{
    const auto* routing = mixerRouting.current();
    const double rate = deviceFormat.sampleRate();
    renderTimelineAudioClips(block);
    instruments.renderTracks(routing, mixerGraph.buses(), externalPluginInsertProcessor(), 0, numSamples);
    mixerGraph.monitorTrackInputs(routing, inputs, numInputs, numSamples);
    mixerGraph.routeTracksToMix(routing, mixerInserts, numSamples, rate);
    mixerGraph.mixGroupsToOutput(routing, mixerInserts, output, numSamples, rate);
    liveEffects.process(output, numSamples, output.getNumChannels(), block, rate);
    // Clicks skip the mix and the live effects and reach every output channel.
    metronome.renderClicks(output, 0, numSamples);
    mixerGraph.applyOutputSafety(output, numSamples);
    mixerGraph.publishBlockMeters();
}

void PadAuditionEngine::publishSilentMeters()
{
    mixerGraph.publishSilentMeters();
}

// Silences the metronome, clears the timeline clip and instrument-track play states and zeroes
// the output DC blockers.
void PadAuditionEngine::resetPlaybackStatesOnDeviceStart()
{
    metronome.silenceClicks();
    timelineClips.forgetPlayStates();
    instruments.clearTracks();
    mixerGraph.resetDcBlockers();
}

// Silences the metronome and clears the sequencer's suppressions; resets the playheads, clip
// and instrument-track states, meters and DC blockers; brings the live effects back to the
// user's settings; releases the external inserts and marks the insert banks unprepared.
void PadAuditionEngine::resetPlaybackStatesOnDeviceStop()
{
    instruments.clearTracks();
    sequencerPlayback.clearSuppressions();
    metronome.silenceClicks();
    timelineClips.forgetPlayStates();
    resetPlayheadSnapshots();
    mixerGraph.publishSilentMeters();
    mixerGraph.resetDcBlockers();
    liveEffects.reapplyControls();
    mixerInserts.release();
    mixerRouting.emptyDeliveries(MixerRoutingHandover::Delivery::insertProcessors);
    mixerRouting.forgetApplied();
}

// Live effects and insert banks for the prepared bus size. Preparing the rack gives it its
// default slots, so the user's settings go back in at once.
void PadAuditionEngine::prepareProcessorsForBlockSize()
{
    liveEffects.prepare(deviceFormat.sampleRate(), mixerGraph.blockSize(), mixerGraph.channels());
    if (mixerInserts.prepareForGraph(mixerRouting.slotRoutings(), mixerRouting.latest(), mixerInsertFormat()))
        mixerRouting.emptyDeliveries(MixerRoutingHandover::Delivery::insertProcessors);
    mixerRouting.forgetApplied(); // the next block brings the audio bank to the routing it takes
}

} // namespace nolk::audio
