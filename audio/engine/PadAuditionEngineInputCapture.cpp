// Device inputs: captured for timeline recording in every block rendered for the device, and
// heard through the buses of audio tracks that monitor them.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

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
    const auto* routing = mixerRouting.current();
    return numInputs > 0 && inputs != nullptr && routing != nullptr && MixerRoutingHandover::needsAudioInput(*routing);
}

} // namespace nolk::audio
