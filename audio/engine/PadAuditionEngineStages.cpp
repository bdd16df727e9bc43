// The pipeline's stages that the voice renderer, the mixer, the inserts, the metronome,
// timeline clips, input capture, live effects and the render-ahead worker fill in. Until then
// each one does nothing, or reports that its part of the engine is idle.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

bool PadAuditionEngine::tryRenderAheadAudioCallback(const float* const*, int, juce::AudioBuffer<float>&, int)
{
    return false; // no worker: every block is rendered directly
}

void PadAuditionEngine::captureTimelineInput(const float* const*, int, int, const sequencer::TransportBlockInfo&) {}

void PadAuditionEngine::queueRecordingMetronomeClicks(const sequencer::TransportBlockInfo&) {}

// Takes this block's mixer routing and timeline clips, and refreshes the plug-in latencies.
void PadAuditionEngine::takeRoutingAndClipSnapshots() {}

// Releases the sequencer's voices, forgets clip play states, resets the delay lines and primes
// the route smoothing after a play, stop, seek or count-in change.
void PadAuditionEngine::handleTransportPositionJump()
{
    releaseAllSequencerVoices();
}

bool PadAuditionEngine::hasActiveExternalInstrumentWork() const { return false; }

bool PadAuditionEngine::hasActiveMetronomeClickVoice() const { return false; }

bool PadAuditionEngine::timelineCaptureRequestedOrActive() const { return false; }

// A routing that monitors a present device input, or has an active insert chain.
bool PadAuditionEngine::mixerRoutingKeepsMixerAwake(const float* const*, int) const { return false; }

bool PadAuditionEngine::liveEffectsIdle() const { return true; }

// On the idle path: primes the route smoothing, forgets clip play states and zeroes the output
// DC blockers, touching no bus.
void PadAuditionEngine::settleIdleMixer() {}

// Voices, MIDI-instrument audio returns and pad-to-group routing for part of the block. The
// audio returns and the routing into the groups join the voices with the instrument hosting
// and the mixer.
void PadAuditionEngine::renderPadSegment(const float* const*, int, int startSample, int numSamples)
{
    renderVoices(startSample, numSamples);
}

// Triggers, releases and instrument-track notes of the events [firstEvent, endEvent), which
// share one sample offset.
void PadAuditionEngine::applySequencerEvents(int, int) {}

// Timeline clips, instrument tracks, monitored inputs, track and group mixing with inserts and
// delay compensation, live effects, metronome clicks, the output safety stage and the meters.
void PadAuditionEngine::renderWholeBlockStages(const float* const*, int, juce::AudioBuffer<float>&, int,
                                               const sequencer::TransportBlockInfo&)
{
}

void PadAuditionEngine::publishSilentMeters() {}

void PadAuditionEngine::updateLowLatencyLiveBypassAfterDirectBlock() {}

void PadAuditionEngine::requestLowLatencyLiveBypass() {}

void PadAuditionEngine::requestRenderAheadFlush() {}

void PadAuditionEngine::stopRenderAheadThread() {}

// Silences the metronome, clears the timeline clip and instrument-track play states and zeroes
// the output DC blockers.
void PadAuditionEngine::resetPlaybackStatesOnDeviceStart() {}

// Silences the metronome and clears the sequencer's suppressions; resets the playheads, clip
// and instrument-track states, meters, DC blockers and live effect slots; releases the
// external inserts and marks the insert banks unprepared.
void PadAuditionEngine::resetPlaybackStatesOnDeviceStop()
{
    resetPlayheadSnapshots();
}

// Live effects and insert banks for the prepared bus size.
void PadAuditionEngine::prepareProcessorsForBlockSize() {}

void PadAuditionEngine::releaseAllSequencerMidiInstrumentNotes() {}

void PadAuditionEngine::sequencerPatternEngineChanged() {}

} // namespace nolk::audio
