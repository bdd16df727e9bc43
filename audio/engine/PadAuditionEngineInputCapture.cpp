// Device inputs: captured for timeline recording in every block rendered for the device, and
// heard through the buses of audio tracks that monitor them.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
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


} // namespace nolk::audio
