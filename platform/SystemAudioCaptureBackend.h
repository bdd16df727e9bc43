#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace nolk::platform
{

// How the samples of one delivery are laid out, as the operating system describes them.
struct SystemAudioSampleFormat
{
    bool linearPcm { true };
    bool floatingPoint { true };
    bool nonInterleaved { false };
    int bitsPerChannel { 32 };
    int channelsPerFrame { 2 };
};

// One buffer of a delivery: all channels interleaved, or one channel of non-interleaved audio.
struct SystemAudioBuffer
{
    const void* data { nullptr };
    std::size_t byteSize { 0 };
};

// One block of captured audio as it arrived: `frames` frames spread over the buffers.
struct SystemAudioDelivery
{
    const SystemAudioBuffer* buffers { nullptr };
    int bufferCount { 0 };
    SystemAudioSampleFormat format;
    int frames { 0 };
};

// Receives what a running capture delivers, on the backend's own thread.
class SystemAudioCaptureSink
{
public:
    virtual ~SystemAudioCaptureSink() = default;

    // Must not block: it only copies into a lock-free queue.
    virtual void appendAudio(const SystemAudioDelivery& delivery) noexcept = 0;
    // The stream ended by itself (device gone, permission withdrawn); the description may be empty.
    virtual void streamStoppedWithError(const juce::String& description) = 0;
};

struct SystemAudioCaptureStartResult
{
    enum class Outcome
    {
        started,
        failed,           // the detail says why; it may read like a missing permission
        timedOut,         // the system did not answer in time
        permissionDenied, // the user has not allowed the capture
    };

    Outcome outcome { Outcome::failed };
    juce::String detail;
    double deliveredSampleRate { 0.0 }; // the stream's own rate; 0 when it is the rate asked for
};

// The operating system's side of system-audio capture: what the computer plays, delivered as
// blocks of samples. Start and stop belong to one thread (the message thread).
class SystemAudioCaptureBackend
{
public:
    virtual ~SystemAudioCaptureBackend() = default;

    virtual bool isSupported() const = 0;
    // Shown while start runs.
    virtual juce::String startingDetail() const = 0;
    // May block the caller while the system answers, for at most a few seconds per step. On
    // success the sink receives audio on another thread until stop.
    virtual SystemAudioCaptureStartResult start(double sampleRate, int channels, SystemAudioCaptureSink& sink) = 0;
    // Returns only once no call into the sink runs or will come, so the caller may then reset
    // or free what the sink writes to. Harmless when nothing runs.
    virtual void stop() = 0;
};

// The backend of this platform.
std::unique_ptr<SystemAudioCaptureBackend> createSystemAudioCaptureBackend();

} // namespace nolk::platform
