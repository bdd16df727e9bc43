#pragma once

#include "audio/engine/AudioProcessingFormat.h"
#include "audio/engine/MixerBuses.h"
#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/MixerMeterBoard.h"
#include "audio/engine/MixerMeterSnapshot.h"
#include "audio/engine/MixerRouteGainState.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/OutputSafetyStage.h"

#include <array>

namespace nolk::audio
{

class MixerStripInserts;

// The mixer's bus graph: pad buses into their groups, audio tracks, groups and send returns
// into the mix bus, the master strip into the output and the output safety stage, each strip
// with its inserts and delay compensation (through the insert stage it is handed), smoothed
// gain and pan, mute, solo, post-fader sends and meters; and the device inputs that reach pad
// and track buses.
//
// Threads: prepare while no block renders; meters() on any thread; the rest on the rendering
// thread, where nothing allocates. A stage given no routing does nothing.
class MixerGraph
{
public:
    // An offline render turns the output safety stage off and prints the mix as it is.
    explicit MixerGraph(bool protectOutput) noexcept : protectsOutput(protectOutput) {}

    // Every bus becomes numChannels x numSamples of zeros; every strip's glide starts anew.
    void prepare(int numChannels, int numSamples);
    // The buses for the stages that play into them (voices, instruments, clips).
    MixerBuses& buses() noexcept { return mixerBuses; }
    const MixerBuses& buses() const noexcept { return mixerBuses; }
    // The format every bus was prepared for.
    int channels() const noexcept { return mixerBuses.channels(); }
    int blockSize() const noexcept { return mixerBuses.blockSize(); }
    AudioProcessingFormat format(double sampleRate) const noexcept { return { sampleRate, channels(), blockSize() }; }
    // The strip voices render through: unity, centred, no inserts. Made once, as a strip with
    // room for its inserts is too large to build on the audio thread every block.
    const MixerChannelRoute& voiceRoute() const noexcept { return neutralVoiceRoute; }

    // At the start of a mixed block: the meters zeroed, the dirty buses cleared, no bus has signal.
    void beginBlock(int numSamples) noexcept;
    // Device inputs into the buses of routed pads with an audio return channel (a mono bus hears
    // the first input, a wider one the first input and the next).
    void mixPadAudioReturns(const MixerRoutingSnapshot* routing, const float* const* inputs, int numInputs,
                            int startSample, int numSamples) noexcept;
    // Device inputs into the buses of tracks that monitor them, clamped to +-4, replacing what
    // the bus holds unless clips or an instrument already played into it.
    void monitorTrackInputs(const MixerRoutingSnapshot* routing, const float* const* inputs, int numInputs,
                            int numSamples) noexcept;
    // Each routed pad's bus through its strip into its group bus and the sends.
    void routePadsToGroups(const MixerRoutingSnapshot* routing, MixerStripInserts& inserts, int startSample,
                           int numSamples, double sampleRate) noexcept;
    // Each audio track's bus through its strip into the mix bus and the sends.
    void routeTracksToMix(const MixerRoutingSnapshot* routing, MixerStripInserts& inserts, int numSamples,
                          double sampleRate) noexcept;
    // Groups and send returns into the mix bus, the mix bus through the master strip into the output.
    void mixGroupsToOutput(const MixerRoutingSnapshot* routing, MixerStripInserts& inserts,
                           juce::AudioBuffer<float>& output, int numSamples, double sampleRate) noexcept;
    // The output safety stage (or its pass-through); the master meter shows what reaches the
    // device, or the file.
    void applyOutputSafety(juce::AudioBuffer<float>& output, int numSamples) noexcept;
    void publishBlockMeters() noexcept { publishedMeters.publish(blockMeters); }
    void publishSilentMeters() noexcept { publishedMeters.publishSilence(); }
    // Any thread: the meters of the last mixed block; all zero while nothing renders.
    MixerMeterSnapshot meters() const noexcept { return publishedMeters.read(); }

    // Every strip's glide settled at the routing's gains, as after a jump or an idle block.
    void primeSmoothing(const MixerRoutingSnapshot& routing) noexcept;
    void resetDcBlockers() noexcept { outputSafetyStage.resetDcBlockers(); }
    // The samples the output stage silenced for not being finite since the last take.
    std::uint64_t takeOutputNonFiniteSamples() noexcept
    {
        return static_cast<std::uint64_t>(outputSafetyStage.takeNonFiniteSamples());
    }
    // How far a strip's gain glides toward its target each sample.
    static float smoothingCoefficient(double sampleRate) noexcept;

private:
    void mixGroupsIntoMixBus(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts, int outputChannels,
                             int numSamples, float coefficient) noexcept;
    void mixSendReturnsIntoMixBus(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts, int outputChannels,
                                  int numSamples) noexcept;
    void mixMasterIntoOutput(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts,
                             juce::AudioBuffer<float>& output, int numSamples, float coefficient) noexcept;
    void resetGains() noexcept;

    const bool protectsOutput;
    MixerBuses mixerBuses;
    const MixerChannelRoute neutralVoiceRoute {};
    std::array<MixerRouteGainState, MixerRoutingSnapshot::padRouteCount> padRouteGains {};
    std::array<MixerRouteGainState, MixerRoutingSnapshot::groupRouteCount> groupRouteGains {};
    std::array<MixerRouteGainState, MixerRoutingSnapshot::audioTrackRouteCapacity> trackRouteGains {};
    MixerRouteGainState masterRouteGain;
    OutputSafetyStage outputSafetyStage;
    MixerMeterSnapshot blockMeters; // the peaks of the block being mixed
    MixerMeterBoard publishedMeters;
};

} // namespace nolk::audio
