// Timeline input capture as the facade gives it; the block pipeline captures in every block
// rendered for the device.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

// Passes each capture call straight to timelineInputCapture, which holds the request, the active
// state, the start tick and the sample counts, so nothing is checked or cached on the way. A
// request and an active capture are asked for separately, because start can be told to wait for
// the transport.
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

// The null second argument tells the shared read that this caller takes samples without their
// stretches.
int PadAuditionEngine::readTimelineInputCapture(juce::AudioBuffer<float>& destination)
{
    return timelineInputCapture.read(destination, nullptr);
}

// Passes the address of the caller's vector, so read gets a non-null stretch list here.
int PadAuditionEngine::readTimelineInputCapture(juce::AudioBuffer<float>& destination,
                                                std::vector<TimelineInputCaptureStretch>& stretches)
{
    return timelineInputCapture.read(destination, &stretches);
}

} // namespace nolk::audio
