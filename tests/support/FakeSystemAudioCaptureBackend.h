#pragma once

#include "platform/SystemAudioCaptureBackend.h"

#include <functional>
#include <memory>
#include <vector>

namespace nolk::test
{

// What a fake system-audio backend is told to answer and what it was asked. The capture owns
// the backend, so the test keeps this shared part. Single-threaded: the test's thread stands
// in for the capture thread when it delivers.
struct FakeSystemAudioCaptureState
{
    bool supported { true };
    platform::SystemAudioCaptureStartResult nextStart { platform::SystemAudioCaptureStartResult::Outcome::started,
                                                        {}, 0.0 };
    // Runs inside start, before it answers: time that passes while the system is asked.
    std::function<void()> duringStart;

    int starts { 0 };
    int stops { 0 };
    double requestedRate { 0.0 };
    int requestedChannels { 0 };
    platform::SystemAudioCaptureSink* sink { nullptr }; // while a stream runs

    bool running() const noexcept { return sink != nullptr; }

    // Delivers interleaved 32-bit float frames as one block; false when no stream runs.
    bool deliverInterleaved(const std::vector<float>& samples, int channels) const
    {
        if (sink == nullptr || channels <= 0)
            return false;
        const platform::SystemAudioBuffer buffer { samples.data(), samples.size() * sizeof(float) };
        platform::SystemAudioDelivery delivery;
        delivery.buffers = &buffer;
        delivery.bufferCount = 1;
        delivery.format.channelsPerFrame = channels;
        delivery.frames = static_cast<int>(samples.size()) / channels;
        sink->appendAudio(delivery);
        return true;
    }

    bool deliverSilence(int frames, int channels = 2) const
    {
        return deliverInterleaved(std::vector<float>(static_cast<std::size_t>(frames * channels), 0.0f), channels);
    }
};

class FakeSystemAudioCaptureBackend final : public platform::SystemAudioCaptureBackend
{
public:
    explicit FakeSystemAudioCaptureBackend(std::shared_ptr<FakeSystemAudioCaptureState> sharedState)
        : state(std::move(sharedState))
    {
    }

    bool isSupported() const override { return state->supported; }
    juce::String startingDetail() const override { return "Starting fake system audio capture."; }

    platform::SystemAudioCaptureStartResult start(double sampleRate, int channels,
                                                  platform::SystemAudioCaptureSink& sink) override
    {
        ++state->starts;
        state->requestedRate = sampleRate;
        state->requestedChannels = channels;
        if (state->duringStart)
            state->duringStart();
        if (state->nextStart.outcome == platform::SystemAudioCaptureStartResult::Outcome::started)
            state->sink = &sink;
        return state->nextStart;
    }

    void stop() override
    {
        ++state->stops;
        state->sink = nullptr;
    }

private:
    std::shared_ptr<FakeSystemAudioCaptureState> state;
};

} // namespace nolk::test
