#pragma once

#include "audio/engine/TimelineInputCapture.h"
#include "desktop/recording/LiveTakePeaks.h"
#include "desktop/recording/RecordingDrainTimer.h"
#include "desktop/recording/SystemAudioResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

class DesktopSystemAudioCapture;

// Records one stereo 32-bit float WAV take per armed audio track while the song timeline
// records. The engine copies the device inputs into its capture queue on the audio thread and
// the system-audio capture fills its own queue; a 30 Hz message-thread tick drains both,
// routes one or two channels to each take, writes the files and keeps live peaks for the
// timeline to draw. start and stop run on the message thread; the drain runs on the drain
// timer's thread (by default a writer thread of its own, the capture queue's one reader), and
// stop waits for its last tick before it finishes the takes.
class DesktopTimelineInputRecorder
{
public:
    static constexpr int drainHertz = 30;
    static constexpr int blockFrames = 65536;
    static constexpr int livePeakSamples = 1024;

    // One armed audio track, as the controller builds it.
    struct TargetSpec
    {
        std::uint64_t audioTrackId { 0 };
        juce::String sourceId;  // "device:" n, "device-mono:" n, "system:audio", or empty
        int firstChannel { 0 }; // of the track's input choice
        int channelCount { 2 }; // 1 for a "device-mono:" source
    };

    using LivePeak = LiveTakePeak;

    // One take being recorded.
    struct TrackRecording
    {
        std::uint64_t audioTrackId { 0 };
        juce::String sourceId;
        int firstChannel { 0 }; // capture channel of the left side, 0..15
        int channelCount { 2 }; // 2: the right side comes from the next channel
        bool systemAudio { false };
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::File file;
        std::vector<LivePeak> livePeaks;
        LivePeak currentPeak;
        int currentPeakSamples { 0 };
        float peak { 0.0f }; // largest absolute mono sample so far
    };

    struct TrackResult
    {
        std::uint64_t audioTrackId { 0 };
        juce::String sourceId;
        juce::File file;
        float peak { 0.0f };
    };

    struct Result
    {
        bool hasAudio { false };
        std::int64_t startTick { 0 };
        std::int64_t totalSamples { 0 };
        double sampleRate { 0.0 };
        std::vector<TrackResult> tracks;
        // Where each run of the takes was played: a transport stop and restart while recording
        // starts a new stretch at its own tick, counted from the take's first frame.
        std::vector<audio::TimelineInputCaptureStretch> stretches;
    };

    // The drain timer defaults to a writer thread.
    DesktopTimelineInputRecorder(audio::PadAuditionEngine& engine, DesktopSystemAudioCapture& systemAudioCapture,
                                 std::unique_ptr<RecordingDrainTimer> drainTimer = nullptr);
    ~DesktopTimelineInputRecorder();

    DesktopTimelineInputRecorder(const DesktopTimelineInputRecorder&) = delete;
    DesktopTimelineInputRecorder& operator=(const DesktopTimelineInputRecorder&) = delete;

    // Creates one "timeline-recording" take per target in the folder and starts capturing the
    // playing transport's blocks; false with lastError set when nothing could start.
    bool start(const juce::File& folder, double sampleRate, const std::vector<TargetSpec>& targets);
    // Drains the rest, completes the take files (they stay on disk) and reports them; an
    // empty result when not recording.
    Result stop();

    void timerCallback();
    void drainCapturedSamples();

    // What the timeline draws while recording, and what the controller shows.
    bool isRecording() const noexcept { return recording; }
    // Message thread: the takes' peaks as far as the drain has handed them over.
    const LiveTakeView& liveTakes() { return liveTakePeaks.view(); }
    // Whether a take of the running recording reads device inputs (system audio reads none).
    bool recordsDeviceInput() const noexcept { return recording && deviceInputTakes; }
    double getSampleRate() const noexcept { return sampleRate; }
    std::int64_t getTotalSamples() const noexcept { return totalSamples.load(); }
    float getPeak() const noexcept { return peak.load(); }
    const juce::String& getLastError() const noexcept { return lastError; }
    // Read the takes only on the drain's own thread or while no drain runs.
    const std::vector<TrackRecording>& getTrackRecordings() const noexcept { return tracks; }

private:
    bool createTakes(const juce::File& folder, double rate, const std::vector<TargetSpec>& targets);
    void discardTakes();
    void readSystemAudioBlock(int frames);
    void drainPendingSystemAudio();
    void writeBlock(TrackRecording& track, int frames, int inputs);
    void accumulatePeaks(TrackRecording& track, const float* left, const float* right, int frames);
    bool anySystemAudioTrack() const;

    audio::PadAuditionEngine& engine;
    DesktopSystemAudioCapture& systemAudioCapture;
    std::unique_ptr<RecordingDrainTimer> drainTimer;

    juce::AudioBuffer<float> captureBuffer;
    juce::AudioBuffer<float> systemAudioBlock;
    SystemAudioResampler resampler;
    SystemAudioResampler::Reader readSystemAudio;
    std::vector<TrackRecording> tracks;
    std::vector<audio::TimelineInputCaptureStretch> stretches;
    LiveTakePeaksHandover liveTakePeaks;

    double sampleRate { 0.0 };
    // Written by the drain, read by anyone.
    std::atomic<std::int64_t> totalSamples { 0 };
    std::atomic<float> peak { 0.0f };
    juce::String lastError;
    bool recording { false };
    bool systemAudioActive { false };
    bool systemAudioPrimed { false };
    bool deviceInputTakes { false };
};

} // namespace nolk::desktop
