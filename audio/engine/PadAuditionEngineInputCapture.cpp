// Device inputs: captured for timeline recording in every block rendered for the device, and
// heard through the buses of audio tracks that monitor them.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr float monitoredSampleLimit = 4.0f;

float monitoredSample(float sample) noexcept
{
    return std::isfinite(sample) ? std::clamp(sample, -monitoredSampleLimit, monitoredSampleLimit) : 0.0f;
}

bool monitorsInput(const MixerAudioTrackRoute& track) noexcept
{
    return ! track.isEmpty() && track.inputMonitoring && track.inputChannel >= 0;
}
} // namespace

// --- Message thread ------------------------------------------------------------------------

void PadAuditionEngine::startTimelineInputCapture(bool waitForTransport)
{
    timelineInputCapture.start(waitForTransport);
}

void PadAuditionEngine::stopTimelineInputCapture()
{
    timelineInputCapture.stop();
}

bool PadAuditionEngine::isTimelineInputCaptureRequested() const noexcept
{
    return timelineInputCapture.isRequested();
}

bool PadAuditionEngine::isTimelineInputCaptureActive() const noexcept
{
    return timelineInputCapture.isActive();
}

std::int64_t PadAuditionEngine::getTimelineInputCaptureStartTick() const noexcept
{
    return timelineInputCapture.startTick();
}

std::int64_t PadAuditionEngine::getTimelineInputCaptureTotalSamples() const noexcept
{
    return timelineInputCapture.totalSamples();
}

int PadAuditionEngine::getTimelineInputCaptureInputChannels() const noexcept
{
    return timelineInputCapture.inputChannels();
}

int PadAuditionEngine::readTimelineInputCapture(juce::AudioBuffer<float>& destination)
{
    return timelineInputCapture.read(destination, nullptr);
}

int PadAuditionEngine::readTimelineInputCapture(juce::AudioBuffer<float>& destination,
                                                std::vector<TimelineInputCaptureStretch>& stretches)
{
    return timelineInputCapture.read(destination, &stretches);
}

// --- Audio thread --------------------------------------------------------------------------

bool PadAuditionEngine::timelineCaptureRequestedOrActive() const
{
    return timelineInputCapture.isRequestedOrActive();
}

void PadAuditionEngine::captureTimelineInput(const float* const* inputs, int numInputs, int numSamples,
                                             const sequencer::TransportBlockInfo& block)
{
    timelineInputCapture.capture(inputs, numInputs, numSamples, block);
}

bool PadAuditionEngine::mixerRoutingNeedsAudioInput(const float* const* inputs, int numInputs) const noexcept
{
    if (numInputs <= 0 || inputs == nullptr || mixerRouting.current() == nullptr)
        return false;
    const auto& routing = *mixerRouting.current();
    for (const auto& pad : routing.padRoutes)
        if (pad.isRouted() && pad.audioInputChannel >= 0)
            return true;
    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < trackCount; ++index)
        if (monitorsInput(routing.audioTrackRoutes[static_cast<std::size_t>(index)]))
            return true;
    return false;
}

void PadAuditionEngine::renderMonitoredAudioTrackInputs(const float* const* inputs, int numInputs,
                                                        int numSamples) noexcept
{
    if (numSamples <= 0 || numInputs <= 0 || inputs == nullptr || mixerRouting.current() == nullptr)
        return;
    const auto& routing = *mixerRouting.current();
    const int trackCount = std::min(routing.readableAudioTrackRouteCount(), MixerBuses::trackBusCount);
    for (int track = 0; track < trackCount; ++track)
    {
        const auto slot = static_cast<std::size_t>(track);
        const auto& route = routing.audioTrackRoutes[slot];
        if (! monitorsInput(route))
            continue;
        auto& bus = mixerBuses.trackBus(track);
        const int busChannels = bus.getNumChannels();
        const int samples = std::min(numSamples, bus.getNumSamples());
        if (busChannels <= 0 || samples <= 0)
            continue;

        // Clips or an instrument that already played into the bus are heard with the input.
        const bool replaces = mixerBuses.trackBusHasSignal[slot] == 0;
        if (replaces)
            clearBufferOver(bus, samples);

        for (int channel = 0; channel < busChannels; ++channel)
        {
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

} // namespace nolk::audio
