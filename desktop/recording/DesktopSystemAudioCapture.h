#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace nolk::platform
{
class SystemAudioCaptureBackend;
}

namespace nolk::desktop
{

// Records what the computer plays, for audio tracks whose input is "system:audio". The
// platform's backend delivers blocks on its own thread into a two-channel float queue that
// holds 30 seconds, so a stalled message thread loses nothing; the input recorder reads it.
// start, read, stop and status belong to the message thread.
class DesktopSystemAudioCapture
{
public:
    // A snapshot; its fields are also the keys under which the recording state is reported.
    struct Status
    {
        bool supported { false };
        bool available { false };
        bool running { false };
        bool permissionDenied { false };
        juce::String state { "IDLE" }; // "IDLE", "STARTING", "ACTIVE", "ERROR", "PERMISSION_DENIED"
        juce::String detail;
        double sampleRate { 0.0 };
        int channelCount { 0 };
        int queuedSamples { 0 };
        int droppedSamples { 0 }; // since the last start
    };

    // With this platform's backend.
    DesktopSystemAudioCapture();
    explicit DesktopSystemAudioCapture(std::unique_ptr<platform::SystemAudioCaptureBackend> backend);
    ~DesktopSystemAudioCapture();

    DesktopSystemAudioCapture(const DesktopSystemAudioCapture&) = delete;
    DesktopSystemAudioCapture& operator=(const DesktopSystemAudioCapture&) = delete;

    // Whether the platform's capture answered (on Linux: a sound server runs), asked when this
    // is made and again at every start.
    bool isSupported() const;
    // True when audio flows (state "ACTIVE"). A rate of 0 or less means 48000 Hz; two or more
    // channels mean 2, else 1. May block while the system answers.
    bool start(double sampleRate, int channels);
    // Up to destination's length of frames into its first one or two channels; further
    // channels are cleared over as many frames. The count, 0 when none are queued.
    int read(juce::AudioBuffer<float>& destination);
    // Returns once no more audio arrives; the queue is emptied and the state is "IDLE".
    void stop();
    Status status() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

// Whether an error text reads like a missing permission: it contains "permission", "denied",
// "not authorized" or "not authorised" in any letter case.
bool isPermissionDeniedDetail(const juce::String& detail);

} // namespace nolk::desktop
