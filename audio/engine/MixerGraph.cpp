/*
 * Mixes a block from the pad and track buses down to the output, with gliding gains, sends,
 * inserts and meters. beginBlock comes first, as it clears what the last block wrote. Pads then go
 * into group buses and tracks into the master mix bus; mixGroupsToOutput adds the groups and send
 * returns there and takes the sum through the master strip. The flags in MixerBuses tie the stages
 * together: a dirty bus is cleared before the next block, and for groups and sends the flag also
 * tells the later stage that there is something to mix. Gain states last from block to block.
 */
#include "audio/engine/MixerGraph.h"

#include "audio/engine/MixerStripInserts.h"
#include "audio/engine/MixerStripRules.h"
#include "audio/engine/ScaledAddWithPeak.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
using DelayLine = MixerStripInserts::Line;

// Four times full scale, about +12 dB, is the most a monitored input sample may reach in either
// direction.
constexpr float monitoredSampleLimit = 4.0f;

// The widest gap between a gain and its target at which a silent group or master strip may be
// skipped; a wider one keeps it gliding.
constexpr float settledGainDifference = 0.00001f;
// A glide covers about 63% of its distance in this time: at 48000 Hz that is 672 samples, with a
// coefficient near 0.0015 per sample.
constexpr double smoothingTimeConstantSeconds = 0.014;

// Where one strip's post-fader signal goes. A send that is not fed has no bus.
struct StripOutputs
{
    juce::AudioBuffer<float>* mix { nullptr };
    juce::AudioBuffer<float>* sendA { nullptr };
    float sendALevel { 0.0f };
    juce::AudioBuffer<float>* sendB { nullptr };
    float sendBLevel { 0.0f };
};

// Gives the write position in one channel, or null when the output is not fed or has fewer
// channels, so that mixStrip can pass over it. Asking for a write pointer also takes the clear
// mark off the buffer, and addToMixBus relies on that to tell a written scratch bus from an
// untouched one.
float* channelOrNull(juce::AudioBuffer<float>* buffer, int channel, int startSample) noexcept
{
    if (buffer == nullptr || channel >= buffer->getNumChannels())
        return nullptr;
    return buffer->getWritePointer(channel, startSample);
}

// Mixes channels 0..channelCount-1 of source from startSample into the outputs through the
// strip's gliding gain. Channel 0 glides from and stores the left state, channel 1 the right;
// further channels glide from where channel 0 ended toward the strip's gain and store nothing.
// The peak is taken after the fader, or of the source when meterPreFader is set.
void mixStrip(const juce::AudioBuffer<float>& source, int startSample, int numSamples, int channelCount,
              MixerRouteGainState& state, const MixerStripTargets& targets, float coefficient,
              const StripOutputs& outputs, bool meterPreFader, MixerStereoPeak& peak) noexcept
{
    float leftAfterFirstChannel = state.left;
    for (int channel = 0; channel < channelCount; ++channel)
    {
        float gain = channel == 0 ? state.left : channel == 1 ? state.right : leftAfterFirstChannel;
        const float target = channel == 0 ? targets.left : channel == 1 ? targets.right : targets.gain;

        const float* in = source.getReadPointer(channel, startSample);
        float* mix = channelOrNull(outputs.mix, channel, startSample);
        float* sendA = channelOrNull(outputs.sendA, channel, startSample);
        float* sendB = channelOrNull(outputs.sendB, channel, startSample);
        float channelPeak = 0.0f;
        // Asks whether one more step would change the float at all, so a gain can rest a hair
        // short of its target once the step is lost to rounding. Each channel is tested by itself:
        // after a pan change one side may glide while the other is at rest.
        if (gain + (target - gain) * coefficient == gain)
        {
            // The glide has come to rest: one gain for the whole block, the same products the
            // sample-by-sample loop makes, a vector at a time; the peak of gain x sample is
            // gain x the peak of the samples, as rounding keeps the order.
            const float inputPeak = addScaledReturningPeak(mix, in, gain, numSamples);
            // The fast add above serves the mix alone, so fed sends get a loop of their own with
            // the same resting gain.
            if (sendA != nullptr || sendB != nullptr)
                for (int index = 0; index < numSamples; ++index)
                {
                    const float y = in[index] * gain;
                    if (sendA != nullptr)
                        sendA[index] += y * outputs.sendALevel;
                    if (sendB != nullptr)
                        sendB[index] += y * outputs.sendBLevel;
                }
            channelPeak = meterPreFader ? inputPeak : inputPeak * std::abs(gain);
        }
        else
        {
            for (int index = 0; index < numSamples; ++index)
            {
                // The step shrinks with the distance left: from 0 toward 1 with a coefficient of
                // 0.5 the gain would go 0.5, 0.75, 0.875. It moves before the sample is scaled, so
                // the first sample already gets the changed gain.
                gain += (target - gain) * coefficient;
                const float y = in[index] * gain;
                if (mix != nullptr)
                    mix[index] += y;
                if (sendA != nullptr)
                    sendA[index] += y * outputs.sendALevel;
                if (sendB != nullptr)
                    sendB[index] += y * outputs.sendBLevel;
                channelPeak = std::max(channelPeak, std::abs(meterPreFader ? in[index] : y));
            }
        }

        if (channel == 0)
        {
            // Keeping the end value lets the next call, for a later part or the next block, go on
            // from here without a jump.
            state.left = gain;
            leftAfterFirstChannel = gain;
        }
        else if (channel == 1)
        {
            state.right = gain;
        }
        raiseChannelPeak(peak, channel, channelCount, channelPeak);
    }
}

// Puts the state on its targets with no glide and marks it primed, so that primeIfNeeded leaves it
// alone afterwards.
void settle(MixerRouteGainState& state, const MixerStripTargets& targets) noexcept
{
    state = { targets.left, targets.right, true };
}

// A state that is not primed has no earlier gain worth gliding from, so it starts on its targets;
// a primed one is left for mixStrip to move.
void primeIfNeeded(MixerRouteGainState& state, const MixerStripTargets& targets) noexcept
{
    if (! state.primed)
        settle(state, targets);
}

// Both sides have to be close. A left gain of 0.5 passes against a target of 0.500005 but not
// against 0.50002.
bool isSettled(const MixerRouteGainState& state, const MixerStripTargets& targets) noexcept
{
    return std::abs(state.left - targets.left) <= settledGainDifference
           && std::abs(state.right - targets.right) <= settledGainDifference;
}

// A muted return gives 0, and so does a gain that is NaN or infinite, which would otherwise be
// multiplied into the shared mix bus.
float returnGain(const MixerChannelRoute& route) noexcept
{
    return ! route.muted && std::isfinite(route.gain) ? route.gain : 0.0f;
}

// Adds channels 0..channelCount-1 of the scratch bus into the mix bus at unit gain.
void addToMixBus(juce::AudioBuffer<float>& mixBus, const juce::AudioBuffer<float>& scratch, int channelCount,
                 int numSamples) noexcept
{
    // A scratch bus still marked clear holds only zeros, so skipping it loses nothing and lets the
    // mix bus keep its own clear mark.
    if (numSamples <= 0 || scratch.hasBeenCleared())
        return;
    const int channels = std::min({ channelCount, mixBus.getNumChannels(), scratch.getNumChannels() });
    for (int channel = 0; channel < channels; ++channel)
        mixBus.addFrom(channel, 0, scratch, channel, 0, numSamples); // a copy while the mix bus is clear
}

// Sends take the strip's post-fader signal; a level clamps to 0..1 and only a level above 0
// feeds (and dirties) its bus.
void feedSends(const MixerChannelRoute& route, MixerBuses& buses, StripOutputs& outputs) noexcept
{
    // The dirty flags set below do two jobs: mixSendReturnsIntoMixBus passes over a return whose
    // flag is 0, and clearDirty zeroes a flagged bus before the next block. A level of 0 leaves
    // the output pointer null, so mixStrip does no work for that send.
    const float levelA = clampedMixerSendLevel(route.sendALevel);
    const float levelB = clampedMixerSendLevel(route.sendBLevel);
    if (levelA > 0.0f)
    {
        outputs.sendA = &buses.sendBus(0);
        outputs.sendALevel = levelA;
        buses.sendBusDirty[0] = 1;
    }
    if (levelB > 0.0f)
    {
        outputs.sendB = &buses.sendBus(1);
        outputs.sendBLevel = levelB;
        buses.sendBusDirty[1] = 1;
    }
}

// The finite test is needed beside the clamp, which would let NaN through and turn an infinity
// into a full 4.0 rather than silence.
float monitoredSample(float sample) noexcept
{
    return std::isfinite(sample) ? std::clamp(sample, -monitoredSampleLimit, monitoredSampleLimit) : 0.0f;
}
} // namespace

void MixerGraph::prepare(int numChannels, int numSamples)
{
    mixerBuses.prepare(numChannels, numSamples);
    resetGains();
}

void MixerGraph::beginBlock(int numSamples) noexcept
{
    blockMeters = {};
    // Has to come before the signal flags are reset: clearDirty first notes the touched buses from
    // both the signal and the dirty flags, and a pad or track bus marked by its signal flag alone
    // would be missed when the shared memory is reused.
    mixerBuses.clearDirty(numSamples);
    mixerBuses.clearSignalFlags();
}

// Adds the device inputs assigned to each routed pad to that pad's bus. It must run before
// routePadsToGroups covers the same range, because that step skips pads without a signal flag,
// inserts or a delay tail. The inputs are read at the same offset as the bus is written.
void MixerGraph::mixPadAudioReturns(const MixerRoutingSnapshot* routing, const float* const* inputs, int numInputs,
                                    int startSample, int numSamples) noexcept
{
    if (numSamples <= 0 || numInputs <= 0 || inputs == nullptr || routing == nullptr)
        return;

    for (int padIndex = 0; padIndex < MixerRoutingSnapshot::padRouteCount; ++padIndex)
    {
        const auto& padRoute = routing->padRoutes[static_cast<std::size_t>(padIndex)];
        const int firstInput = padRoute.audioInputChannel;
        auto& bus = mixerBuses.padBus(padIndex);
        if (! padRoute.isRouted() || firstInput < 0 || bus.getNumChannels() < 1)
            continue;

        for (int channel = 0; channel < bus.getNumChannels(); ++channel)
        {
            // Bus channel 0 takes the first input and every further channel the one after it: with
            // a first input of 2, left reads 2 and right reads 3. The sum is made in 64 bits, so a
            // first input at the top of the int range cannot wrap to a negative index.
            const auto input = static_cast<std::int64_t>(firstInput) + (channel == 0 ? 0 : 1);
            if (input >= numInputs || inputs[input] == nullptr)
                continue;
            bus.addFrom(channel, startSample, inputs[input] + startSample, numSamples);
        }
        // Set without looking at the samples, so a silent input still keeps the pad's strip
        // running.
        mixerBuses.padBusHasSignal[static_cast<std::size_t>(padIndex)] = 1;
        mixerBuses.padBusDirty[static_cast<std::size_t>(padIndex)] = 1;
    }
}

// Has to run after clips and instruments have written their track buses, since the signal flag
// decides between adding and replacing, and before routeTracksToMix reads those buses.
void MixerGraph::monitorTrackInputs(const MixerRoutingSnapshot* current, const float* const* inputs, int numInputs,
                                    int numSamples) noexcept
{
    if (numSamples <= 0 || numInputs <= 0 || inputs == nullptr || current == nullptr)
        return;
    const auto& routing = *current;
    const int trackCount = std::min(routing.readableAudioTrackRouteCount(), MixerBuses::trackBusCount);
    for (int track = 0; track < trackCount; ++track)
    {
        const auto slot = static_cast<std::size_t>(track);
        const auto& route = routing.audioTrackRoutes[slot];
        if (! route.monitorsInput())
            continue;
        auto& bus = mixerBuses.trackBus(track);
        const int busChannels = bus.getNumChannels();
        const int samples = std::min(numSamples, bus.getNumSamples());
        if (busChannels <= 0 || samples <= 0)
            continue;

        // Clips or an instrument that already played into the bus are heard with the input.
        const bool replaces = mixerBuses.trackBusHasSignal[slot] == 0;
        // Clearing first leaves a channel without a usable input silent, as the loop below passes
        // over it.
        if (replaces)
            clearBufferOver(bus, samples);

        for (int channel = 0; channel < busChannels; ++channel)
        {
            // A mono track gives its one input to every bus channel; a pair starting at input 4
            // gives 4 to the left channel and 5 to the others.
            const std::int64_t input = route.inputChannelCount < 2
                                           ? route.inputChannel
                                           : static_cast<std::int64_t>(route.inputChannel) + std::min(channel, 1);
            if (input >= numInputs || inputs[input] == nullptr)
                continue;
            const float* source = inputs[input];
            float* destination = bus.getWritePointer(channel);
            if (replaces)
                for (int sample = 0; sample < samples; ++sample)
                    destination[sample] = monitoredSample(source[sample]);
            else
                for (int sample = 0; sample < samples; ++sample)
                    destination[sample] += monitoredSample(source[sample]);
        }
        mixerBuses.trackBusHasSignal[slot] = 1;
        mixerBuses.trackBusDirty[slot] = 1;
    }
}

// Turns the time constant into the share of the remaining distance that a gain covers per sample.
// A rate of 0 or below gives 1, which brings the gain to its target on the first sample.
float MixerGraph::smoothingCoefficient(double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return 1.0f;
    return static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * smoothingTimeConstantSeconds)));
}

// Runs each routed pad through its inserts and delay in place, then adds it to its group's bus.
// The range starts at startSample, so a block can be routed in pieces, with each pad's gain state
// carrying the glide from one piece to the next. Every piece must be done before mixGroupsToOutput
// takes up the group buses.
void MixerGraph::routePadsToGroups(const MixerRoutingSnapshot* current, MixerStripInserts& inserts, int startSample,
                                   int numSamples, double sampleRate) noexcept
{
    if (current == nullptr || numSamples <= 0)
        return;
    const auto& routing = *current;
    auto& meters = blockMeters;
    const float coefficient = smoothingCoefficient(sampleRate);
    const bool monoBuses = mixerBuses.channels() < 2;

    for (int pad = 0; pad < MixerRoutingSnapshot::padRouteCount; ++pad)
    {
        const auto padSlot = static_cast<std::size_t>(pad);
        const auto& padRoute = routing.padRoutes[padSlot];
        if (! padRoute.isRouted())
            continue;
        const int group = padRoute.groupIndex;
        const auto& route = padRoute.route;
        auto targets = mixerStripTargets(route, isPadRouteAudible(routing, route), monoBuses);
        auto& state = padRouteGains[padSlot];
        auto& bus = mixerBuses.padBus(pad);

        // A chain with inserts counts as active even without input, because an effect may go on
        // sounding after its input stops. The tail below covers the other case, delayed audio
        // still waiting in the pad's line.
        const bool active = mixerBuses.padBusHasSignal[padSlot] != 0 || ! route.inserts.isEmpty();
        const bool tail = inserts.runsThisBlock() && inserts.holdsTail(DelayLine::pad, pad);
        if (! active && ! tail)
        {
            // Going straight to the target also means that a pad struck later starts at its
            // present gain instead of gliding there during its attack.
            settle(state, targets); // a silent pad costs nothing
            continue;
        }
        // Inserts and the delay write into the bus in place, so it needs clearing afterwards even
        // if nothing was played into it.
        mixerBuses.padBusDirty[padSlot] = 1;
        if (inserts.runsThisBlock())
        {
            inserts.processChain(route.inserts, bus, startSample, numSamples);
            const int delay = inserts.sourceDelay(padSlot, false);
            if (inserts.delayHoldsSignal(DelayLine::pad, pad, bus, startSample, numSamples, delay, active))
                mixerBuses.padBusDirty[padSlot] = 1;
        }

        auto& groupBus = mixerBuses.groupBus(group);
        const int channels = std::min(bus.getNumChannels(), groupBus.getNumChannels());
        if (channels <= 0)
            continue;
        mixerBuses.groupBusDirty[static_cast<std::size_t>(group)] = 1;
        // With a single channel there is no second side to pan to, so the strip's plain gain
        // replaces both targets. This has to precede priming, or an unprimed pad would start at
        // its panned gain and glide from there.
        if (channels == 1)
            targets.left = targets.right = targets.gain;

        StripOutputs outputs;
        outputs.mix = &groupBus;
        // A pad is heard through its group, so a group that is silenced takes its pads' sends along.
        if (isGroupRouteAudible(routing, routing.groupRoutes[static_cast<std::size_t>(group)]))
            feedSends(route, mixerBuses, outputs);

        primeIfNeeded(state, targets);
        mixStrip(bus, startSample, numSamples, channels, state, targets, coefficient, outputs, false,
                 meters.pads[padSlot]);
    }
}

// Takes each track through inserts, source delay, fader and alignment delay into the master mix
// bus. The scratch bus holds one track at a time, so that the alignment can delay that track alone
// before it joins the sum.
void MixerGraph::routeTracksToMix(const MixerRoutingSnapshot* current, MixerStripInserts& inserts, int numSamples,
                                  double sampleRate) noexcept
{
    if (current == nullptr)
        return;
    const auto& routing = *current;
    auto& meters = blockMeters;
    const int count = routing.readableAudioTrackRouteCount();
    // The count and the ids are filled in before the length is tested, so a block of 0 samples
    // still reports its tracks.
    meters.audioTrackCount = count;
    for (int index = 0; index < count; ++index)
        meters.audioTracks[static_cast<std::size_t>(index)].trackId =
            routing.audioTrackRoutes[static_cast<std::size_t>(index)].trackId;
    if (numSamples <= 0)
        return;

    auto& mixBus = mixerBuses.masterMixBus();
    auto& scratch = mixerBuses.mixScratch();
    const float coefficient = smoothingCoefficient(sampleRate);
    const bool monoTracks = std::min(mixerBuses.channels(), mixBus.getNumChannels()) < 2;

    for (int track = 0; track < count; ++track)
    {
        const auto trackSlot = static_cast<std::size_t>(track);
        const auto& trackRoute = routing.audioTrackRoutes[trackSlot];
        if (trackRoute.isEmpty())
            continue;
        const auto& route = trackRoute.route;
        const auto targets = mixerStripTargets(route, isAudioTrackRouteAudible(routing, route), monoTracks);
        auto& state = trackRouteGains[trackSlot];
        auto& bus = mixerBuses.trackBus(track);

        const bool fed = mixerBuses.trackBusHasSignal[trackSlot] != 0 || ! route.inserts.isEmpty();
        bool active = fed;
        if (inserts.runsThisBlock())
        {
            // Audio in the source line has yet to pass the fader, while audio in the alignment
            // line is already past it. Either one keeps the track running, but only the source
            // tail counts as signal at the fader when active is set below.
            const bool sourceTail = inserts.holdsTail(DelayLine::trackSource, track);
            const bool alignmentTail = inserts.holdsTail(DelayLine::trackAlignment, track);
            if (! fed && ! sourceTail && ! alignmentTail)
            {
                settle(state, targets);
                continue;
            }
            mixerBuses.trackBusDirty[trackSlot] = 1;
            inserts.processChain(route.inserts, bus, 0, numSamples);
            const int delay = inserts.sourceDelay(trackSlot, true);
            if (inserts.delayHoldsSignal(DelayLine::trackSource, track, bus, 0, numSamples, delay, fed))
                mixerBuses.trackBusDirty[trackSlot] = 1;
            active = fed || sourceTail;
        }
        else
        {
            // Delay tails are not asked for here, so a track with neither signal nor inserts is
            // passed over at once with its gain on target.
            if (! fed)
            {
                settle(state, targets);
                continue;
            }
            mixerBuses.trackBusDirty[trackSlot] = 1;
        }

        StripOutputs outputs;
        outputs.mix = &scratch;
        // mixStrip writes the sends itself, ahead of the alignment line, so that delay holds back
        // only the track's direct path to the mix bus.
        if (targets.gain > 0.0f)
            feedSends(route, mixerBuses, outputs);

        primeIfNeeded(state, targets);
        // mixStrip adds to its outputs, so without this the track mixed before would be heard
        // again with this one.
        clearBufferOver(scratch, numSamples);
        const int channels = std::min({ bus.getNumChannels(), mixBus.getNumChannels(), mixerBuses.channels() });
        // A muted track still shows what reaches its fader.
        mixStrip(bus, 0, numSamples, channels, state, targets, coefficient, outputs, route.muted,
                 meters.audioTracks[trackSlot].peak);

        const bool audibleSignal = channels > 0 && active && targets.gain > 0.0f;
        // The line is run even when the track has no audible signal, so that audio already inside
        // it can still come out after the track stops or is muted.
        const bool alignedTail = inserts.runsThisBlock()
                                 && inserts.delayHoldsSignal(DelayLine::trackAlignment, track, scratch, 0, numSamples,
                                                             inserts.trackAlignmentDelay(), audibleSignal);
        // Leaving here keeps the active flag as it was, so silent tracks alone do not make the
        // master strip run.
        if (! audibleSignal && ! alignedTail)
            continue;
        mixerBuses.masterMixBusActive = true;
        addToMixBus(mixBus, scratch, channels, numSamples);
    }
}

void MixerGraph::mixGroupsToOutput(const MixerRoutingSnapshot* routing, MixerStripInserts& inserts,
                                   juce::AudioBuffer<float>& output, int numSamples, double sampleRate) noexcept
{
    if (routing == nullptr || numSamples <= 0)
        return;
    const float coefficient = smoothingCoefficient(sampleRate);
    // The order matters: groups feed the send buses, so the returns come after them, and the
    // master takes the mix bus once both have been added. routePadsToGroups and routeTracksToMix
    // must already have run, as they fill the same group, send and mix buses.
    mixGroupsIntoMixBus(*routing, inserts, output.getNumChannels(), numSamples, coefficient);
    mixSendReturnsIntoMixBus(*routing, inserts, output.getNumChannels(), numSamples);
    mixMasterIntoOutput(*routing, inserts, output, numSamples, coefficient);
}

void MixerGraph::mixGroupsIntoMixBus(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts,
                                     int outputChannels, int numSamples, float coefficient) noexcept
{
    auto& meters = blockMeters;
    auto& mixBus = mixerBuses.masterMixBus();
    auto& scratch = mixerBuses.mixScratch();
    const bool mono = outputChannels < 2;

    for (int group = 0; group < MixerRoutingSnapshot::groupRouteCount; ++group)
    {
        const auto groupSlot = static_cast<std::size_t>(group);
        const auto& route = routing.groupRoutes[groupSlot];
        const auto targets = mixerStripTargets(route, isGroupRouteAudible(routing, route), mono);
        auto& state = groupRouteGains[groupSlot];
        auto& bus = mixerBuses.groupBus(group);

        const bool tail = inserts.runsThisBlock() && inserts.holdsTail(DelayLine::group, group);
        // Inserts may write sound of their own into the bus, so it counts as used whatever the
        // pads did.
        if (! route.inserts.isEmpty())
            mixerBuses.groupBusDirty[groupSlot] = 1;
        const bool used = mixerBuses.groupBusDirty[groupSlot] != 0;
        inserts.processChain(route.inserts, bus, 0, numSamples);

        primeIfNeeded(state, targets);
        // Unlike a silent pad, a silent group is not put on its target: while its gain is off by
        // more than the settled gap it mixes silence, so that the glide goes on.
        if (! used && ! tail && isSettled(state, targets))
            continue;

        StripOutputs outputs;
        outputs.mix = &scratch;
        // A group kept running only for its glide has nothing to send, and feeding would mark the
        // send buses dirty for no sound.
        if (used || tail)
            feedSends(route, mixerBuses, outputs);

        clearBufferOver(scratch, numSamples);
        const int channels = std::min({ outputChannels, bus.getNumChannels(), scratch.getNumChannels() });
        mixStrip(bus, 0, numSamples, channels, state, targets, coefficient, outputs, false, meters.groups[groupSlot]);

        const bool audibleSignal = channels > 0 && used && targets.gain > 0.0f;
        // This delay works on the scratch bus, after the fader, so audio already in the line keeps
        // the level it went in with, even if the group is muted meanwhile.
        const bool delayedTail = inserts.runsThisBlock()
                                 && inserts.delayHoldsSignal(DelayLine::group, group, scratch, 0, numSamples,
                                                             inserts.groupSendDelay(groupSlot, false), audibleSignal);
        if (! audibleSignal && ! delayedTail)
            continue;
        mixerBuses.masterMixBusActive = true;
        addToMixBus(mixBus, scratch, channels, numSamples);
    }
}

void MixerGraph::mixSendReturnsIntoMixBus(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts,
                                          int outputChannels, int numSamples) noexcept
{
    auto& meters = blockMeters;
    auto& mixBus = mixerBuses.masterMixBus();

    for (int send = 0; send < MixerBuses::sendBusCount; ++send)
    {
        const auto sendSlot = static_cast<std::size_t>(send);
        const auto& route = send == 0 ? routing.sendARoute : routing.sendBRoute;
        auto& bus = mixerBuses.sendBus(send);
        const bool hasInserts = ! route.inserts.isEmpty();
        // A return with inserts runs even when no strip fed it, so that an echo or reverb can ring
        // out.
        if (hasInserts)
            mixerBuses.sendBusDirty[sendSlot] = 1;
        if (inserts.runsThisBlock())
        {
            inserts.processChain(route.inserts, bus, 0, numSamples);
            // The flag goes in as the sign that the bus had input and is set again when delayed
            // audio is still to come, which keeps the return from being passed over below after
            // its feed has stopped.
            if (inserts.delayHoldsSignal(DelayLine::send, send, bus, 0, numSamples,
                                         inserts.groupSendDelay(sendSlot, true),
                                         mixerBuses.sendBusDirty[sendSlot] != 0))
                mixerBuses.sendBusDirty[sendSlot] = 1;
        }
        if (mixerBuses.sendBusDirty[sendSlot] == 0)
            continue;

        // Set before the gain is looked at, so even a muted return keeps the master strip running.
        mixerBuses.masterMixBusActive = true;
        const int channels = std::min({ bus.getNumChannels(), outputChannels, mixBus.getNumChannels() });
        const float gain = returnGain(route);
        auto& peak = send == 0 ? meters.sendA : meters.sendB;
        for (int channel = 0; channel < channels; ++channel)
        {
            // Returns are not smoothed; with one channel they are mixed unpanned.
            const float channelGain = channels == 1   ? gain
                                      : channel == 0 ? gain * mixerPanLeftFactor(route.pan)
                                      : channel == 1 ? gain * mixerPanRightFactor(route.pan)
                                                     : gain;
            const float* in = bus.getReadPointer(channel);
            float* out = mixBus.getWritePointer(channel);
            float channelPeak = 0.0f;
            for (int index = 0; index < numSamples; ++index)
            {
                const float y = in[index] * channelGain;
                out[index] += y;
                channelPeak = std::max(channelPeak, std::abs(y));
            }
            raiseChannelPeak(peak, channel, channels, channelPeak);
        }
    }
}

// Takes the mix bus through the master inserts and fader and adds it to whatever the output
// already holds.
void MixerGraph::mixMasterIntoOutput(const MixerRoutingSnapshot& routing, MixerStripInserts& inserts,
                                     juce::AudioBuffer<float>& output, int numSamples, float coefficient) noexcept
{
    auto& meters = blockMeters;
    const auto& route = routing.masterRoute;
    auto& mixBus = mixerBuses.masterMixBus();
    const int outputChannels = output.getNumChannels();
    const bool hasInserts = ! route.inserts.isEmpty();
    if (hasInserts)
        mixerBuses.masterMixBusActive = true;
    inserts.processChain(route.inserts, mixBus, 0, numSamples);

    // The master has no part in solo: it is audible unless muted.
    const auto targets = mixerStripTargets(route, ! route.muted, outputChannels < 2);
    primeIfNeeded(masterRouteGain, targets);
    // With nothing mixed and the gain at rest the output is left as it was. An unfinished glide is
    // carried on over silence instead.
    if (! hasInserts && ! mixerBuses.masterMixBusActive && isSettled(masterRouteGain, targets))
        return;

    StripOutputs outputs;
    outputs.mix = &output;
    const int channels = std::min(outputChannels, mixBus.getNumChannels());
    mixStrip(mixBus, 0, numSamples, channels, masterRouteGain, targets, coefficient, outputs, false, meters.master);
}

// Has to come after mixGroupsToOutput, since the value returned by the safety stage, protecting or
// not, replaces the master meter taken there.
void MixerGraph::applyOutputSafety(juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    blockMeters.master = protectsOutput ? outputSafetyStage.process(output, numSamples)
                                        : outputSafetyStage.passThrough(output, numSamples);
}

// Puts every strip straight on the gains of the given routing, so the next block starts without
// gliding from those of an earlier one.
void MixerGraph::primeSmoothing(const MixerRoutingSnapshot& routing) noexcept
{
    const bool mono = mixerBuses.channels() < 2;
    for (std::size_t pad = 0; pad < padRouteGains.size(); ++pad)
    {
        const auto& route = routing.padRoutes[pad].route;
        settle(padRouteGains[pad], mixerStripTargets(route, isPadRouteAudible(routing, route), mono));
    }
    for (std::size_t group = 0; group < groupRouteGains.size(); ++group)
    {
        const auto& route = routing.groupRoutes[group];
        settle(groupRouteGains[group], mixerStripTargets(route, isGroupRouteAudible(routing, route), mono));
    }
    const auto trackCount = static_cast<std::size_t>(routing.readableAudioTrackRouteCount());
    for (std::size_t track = 0; track < trackRouteGains.size(); ++track)
    {
        const auto& route = routing.audioTrackRoutes[track].route;
        // Slots past the routing's track count go back to the default state, so they keep no gain
        // from a track that was there before.
        if (track < trackCount)
            settle(trackRouteGains[track], mixerStripTargets(route, isAudioTrackRouteAudible(routing, route), mono));
        else
            trackRouteGains[track] = {};
    }
    settle(masterRouteGain, mixerStripTargets(routing.masterRoute, ! routing.masterRoute.muted, mono));
}

// Drops all gains when there is no routing to take new ones from, as in prepare; primeSmoothing is
// the counterpart for a known routing.
void MixerGraph::resetGains() noexcept
{
    padRouteGains.fill({});
    groupRouteGains.fill({});
    trackRouteGains.fill({});
    masterRouteGain = {};
}

} // namespace nolk::audio
