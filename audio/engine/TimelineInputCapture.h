#pragma once

#include "sequencer/realtime/TransportBlockInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace nolk::audio
{

// Where a run of captured frames belongs on the timeline: the frames from firstFrame on (counted
// from the first frame of the capture) start at startTick, until the next stretch begins.
struct TimelineInputCaptureStretch
{
    std::int64_t firstFrame { 0 };
    std::int64_t startTick { 0 };

    bool operator==(const TimelineInputCaptureStretch&) const = default;
};

// The device inputs of every block rendered for the device, copied into a lock-free FIFO that
// the timeline input recorder drains on its writer thread. The audio thread is the only
// writer, the recorder's drain the only reader; start and stop belong to the message thread,
// read to the drain, capture() to the audio thread.
//
// The transport may stop, restart or jump while a capture runs. Each block that does not
// continue the previous captured one (another transport generation) opens a new stretch with
// its own start tick, so the recorder places every part of the take where it was played.
class TimelineInputCapture
{
public:
    static constexpr int capturedChannels = 16;
    static constexpr int fifoCapacity = 131072; // one frame stays unused
    static constexpr int stretchCapacity = 256;

    TimelineInputCapture();

    // Message thread. A new start forgets unread frames and stretches; the audio thread must
    // not be capturing for this capture at the time (the recorder starts only when idle).
    void start(bool waitForTransport);
    void stop() noexcept;

    bool isRequested() const noexcept { return requested.load(); }
    bool isActive() const noexcept { return active.load(); }
    bool isRequestedOrActive() const noexcept { return isRequested() || isActive(); }
    std::int64_t startTick() const noexcept { return firstStartTick.load(); }
    std::int64_t totalSamples() const noexcept { return written.load(); }
    int inputChannels() const noexcept { return deviceInputs.load(); }

    // The one reader: moves up to destination's length of ready frames into its first
    // min(16, channels) channels from sample 0; the frame count moved. Stretches that begin
    // within those frames are appended to stretches (when given), in order.
    int read(juce::AudioBuffer<float>& destination, std::vector<TimelineInputCaptureStretch>* stretches);

    // Audio thread: one device block, before anything renders.
    void capture(const float* const* inputs, int numInputs, int numSamples,
                 const sequencer::TransportBlockInfo& block) noexcept;

private:
    bool markStretch(std::int64_t startTickOfBlock) noexcept;

    juce::AbstractFifo fifo { fifoCapacity };
    juce::AudioBuffer<float> storage;
    std::array<float*, capturedChannels> channelData {};

    std::atomic<bool> requested { false };
    std::atomic<bool> waitsForPlayback { true };
    std::atomic<bool> active { false };
    std::atomic<std::int64_t> firstStartTick { 0 };
    std::atomic<std::int64_t> written { 0 };
    std::atomic<std::int32_t> deviceInputs { 0 };

    // Audio thread: the generation of the last captured block.
    std::uint64_t lastGeneration { 0 };
    bool framesLost { false }; // the last block did not fit whole

    // Stretch marks, single producer (audio thread) single consumer (reader).
    std::array<TimelineInputCaptureStretch, stretchCapacity> stretchMarks {};
    std::atomic<std::uint64_t> stretchesWritten { 0 };
    std::atomic<std::uint64_t> stretchesRead { 0 };
    std::int64_t framesRead { 0 }; // reader
};

} // namespace nolk::audio
