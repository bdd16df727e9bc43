#pragma once

#include "platform/SystemAudioCaptureBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace nolk::desktop
{

// The two-channel float queue between the capture thread (the only writer) and the message
// thread (the only reader). When full it drops the newest audio and counts it.
class SystemAudioCaptureFifo
{
public:
    static constexpr int minimumCapacity = 4096;
    static constexpr double secondsHeld = 30.0;

    // max(ceil(30 s × rate), 4096) frames.
    static int capacityForRate(double sampleRate) noexcept;

    // No writer may run: (re)allocates when the capacity differs, empties the queue and zeroes
    // the drop count.
    void prepare(int capacityFrames);
    // No writer may run.
    void reset() noexcept;

    int capacity() const noexcept { return capacityFrames; }
    int readyFrames() const noexcept;
    int droppedFrames() const noexcept { return dropped.load(std::memory_order_relaxed); }

    // Capture thread: converts what fits into the queue.
    void append(const platform::SystemAudioDelivery& delivery) noexcept;

    // Message thread: moves up to destination's length of frames into its first one or two
    // channels from frame 0 and clears its further channels over as many frames; the count,
    // 0 when nothing is ready or the destination has no room.
    int read(juce::AudioBuffer<float>& destination) noexcept;

private:
    int capacityFrames { 0 };
    juce::AudioBuffer<float> storage;
    std::unique_ptr<juce::AbstractFifo> fifo;
    // Taken once per allocation: the buffer's own accessors write a flag that both threads
    // would then share.
    std::array<float*, 2> channelData {};
    std::atomic<int> dropped { 0 };
};

} // namespace nolk::desktop
