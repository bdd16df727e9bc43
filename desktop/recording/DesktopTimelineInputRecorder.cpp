#include "desktop/recording/DesktopTimelineInputRecorder.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/RecordingInputSource.h"
#include "audio/files/WavFileWriter.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/RecordingDrainThread.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr int capturedChannels = audio::TimelineInputCapture::capturedChannels;
constexpr double sameRateTolerance = 1.0;
const char* const logPrefix = "Nolk Studio timeline recording: ";

// What a take records, from the track's source id and its input choice.
DesktopTimelineInputRecorder::TrackRecording resolveTake(const DesktopTimelineInputRecorder::TargetSpec& target)
{
    DesktopTimelineInputRecorder::TrackRecording take;
    take.audioTrackId = target.audioTrackId;
    take.sourceId = target.sourceId.isNotEmpty()
                        ? target.sourceId
                        : juce::String(audio::deviceRecordingSourcePrefix) + juce::String(std::max(target.firstChannel, 0));
    take.systemAudio = take.sourceId == audio::systemAudioRecordingSourceId;
    const int channelInId = audio::deviceRecordingInputSourceChannel(take.sourceId);
    take.firstChannel = std::clamp(channelInId >= 0 ? channelInId : target.firstChannel, 0, capturedChannels - 1);
    if (audio::isDeviceMonoRecordingSource(take.sourceId))
        take.channelCount = 1;
    else if (audio::isDeviceStereoRecordingSource(take.sourceId))
        take.channelCount = 2;
    else
        take.channelCount = target.channelCount < 2 ? 1 : 2;
    return take;
}
} // namespace

DesktopTimelineInputRecorder::DesktopTimelineInputRecorder(audio::PadAuditionEngine& audioEngine,
                                                           DesktopSystemAudioCapture& capture,
                                                           std::unique_ptr<RecordingDrainTimer> timer)
    : engine(audioEngine),
      systemAudioCapture(capture),
      drainTimer(timer != nullptr ? std::move(timer) : makeWriterThreadDrainTimer()),
      captureBuffer(capturedChannels, blockFrames),
      systemAudioBlock(2, 0),
      readSystemAudio([this](juce::AudioBuffer<float>& destination) { return systemAudioCapture.read(destination); })
{
    captureBuffer.clear();
    resampler.restart();
}

DesktopTimelineInputRecorder::~DesktopTimelineInputRecorder()
{
    drainTimer->stop();
    discardTakes();
    if (recording)
    {
        engine.stopTimelineInputCapture();
        if (systemAudioActive)
            systemAudioCapture.stop();
    }
}

bool DesktopTimelineInputRecorder::start(const juce::File& folder, double rate,
                                         const std::vector<TargetSpec>& targets)
{
    if (! (rate > 0.0) || ! std::isfinite(rate))
    {
        lastError = "Timeline input recording needs an active audio device sample rate.";
        return false;
    }
    if (recording || targets.empty())
    {
        lastError = "Timeline input recording is already active or has no targets.";
        return false;
    }

    folder.createDirectory();
    lastError = {};
    tracks.clear();
    if (! createTakes(folder, rate, targets))
    {
        lastError = "Timeline input recording could not create WAV writers.";
        return false;
    }

    sampleRate = rate;
    totalSamples.store(0);
    peak.store(0.0f);
    stretches.clear();
    systemAudioPrimed = false;
    resampler.restart();
    recording = true;
    systemAudioActive = false;
    deviceInputTakes = std::any_of(tracks.begin(), tracks.end(), [](const TrackRecording& track) { return ! track.systemAudio; });
    std::vector<std::uint64_t> recordedTracks;
    for (const auto& track : tracks)
        recordedTracks.push_back(track.audioTrackId);
    liveTakePeaks.reset(recordedTracks, sampleRate);

    // System audio first: its start may block the message thread for seconds, and engine
    // capture running meanwhile would fill its queue with no one draining it.
    if (anySystemAudioTrack())
    {
        if (! systemAudioCapture.start(sampleRate, 2))
        {
            const auto detail = systemAudioCapture.status().detail;
            lastError = detail.isNotEmpty() ? detail : juce::String("System audio capture is unavailable.");
            recording = false;
            discardTakes();
            liveTakePeaks.reset({});
            juce::Logger::writeToLog(juce::String(logPrefix) + "failed to start system audio capture");
            return false;
        }
        systemAudioActive = true;
    }

    engine.startTimelineInputCapture(true);
    drainTimer->start(drainHertz, [this] { timerCallback(); });
    return true;
}

bool DesktopTimelineInputRecorder::createTakes(const juce::File& folder, double rate,
                                               const std::vector<TargetSpec>& targets)
{
    for (const auto& target : targets)
    {
        auto take = resolveTake(target);
        take.file = folder.getNonexistentChildFile("timeline-recording", ".wav", true);
        std::unique_ptr<juce::OutputStream> stream = take.file.createOutputStream();
        if (stream == nullptr)
            continue;
        take.writer = audio::WavFileWriter::createFloat(std::move(stream), rate, 2);
        if (take.writer == nullptr)
        {
            take.file.deleteFile();
            continue;
        }
        tracks.push_back(std::move(take));
    }
    return ! tracks.empty();
}

void DesktopTimelineInputRecorder::discardTakes()
{
    for (auto& track : tracks)
    {
        track.writer.reset();
        track.file.deleteFile();
    }
    tracks.clear();
}

bool DesktopTimelineInputRecorder::anySystemAudioTrack() const
{
    return std::any_of(tracks.begin(), tracks.end(), [](const TrackRecording& track) { return track.systemAudio; });
}

DesktopTimelineInputRecorder::Result DesktopTimelineInputRecorder::stop()
{
    Result result;
    if (! recording)
        return result;

    engine.stopTimelineInputCapture();
    drainTimer->stop();
    drainCapturedSamples();
    if (systemAudioActive)
        systemAudioCapture.stop();
    recording = false;
    systemAudioActive = false;

    result.hasAudio = totalSamples.load() > 0;
    result.startTick = engine.getTimelineInputCaptureStartTick();
    result.totalSamples = totalSamples.load();
    result.sampleRate = sampleRate;
    result.stretches = std::move(stretches);
    stretches.clear();

    bool recordedSystemAudio = false;
    for (auto& track : tracks)
    {
        track.writer.reset(); // completes the file
        recordedSystemAudio = recordedSystemAudio || track.systemAudio;
        result.tracks.push_back({ track.audioTrackId, track.sourceId, track.file, track.peak });
        juce::Logger::writeToLog(juce::String(logPrefix) + "track=" + juce::String(track.audioTrackId)
                                 + " source=" + track.sourceId + " samples=" + juce::String(totalSamples.load())
                                 + " peak=" + juce::String(track.peak, 4) + " sampleRate=" + juce::String(sampleRate, 1));
    }
    const auto takes = tracks.size();
    tracks.clear();
    liveTakePeaks.reset({});
    juce::Logger::writeToLog(juce::String(logPrefix) + "stopped samples=" + juce::String(totalSamples.load())
                             + " tracks=" + juce::String(static_cast<juce::int64>(takes))
                             + " inputChannels=" + juce::String(engine.getTimelineInputCaptureInputChannels())
                             + " systemAudio=" + (recordedSystemAudio ? "yes" : "no") + " peak=" + juce::String(peak.load(), 4)
                             + " sampleRate=" + juce::String(sampleRate, 1));
    return result;
}

void DesktopTimelineInputRecorder::timerCallback()
{
    drainCapturedSamples();
}

void DesktopTimelineInputRecorder::drainCapturedSamples()
{
    if (tracks.empty())
        return;
    const bool needsSystemAudio = anySystemAudioTrack();
    bool drained = false;
    for (;;)
    {
        const int frames = engine.readTimelineInputCapture(captureBuffer, stretches);
        if (frames <= 0)
            break;
        if (needsSystemAudio)
            readSystemAudioBlock(frames);
        const int inputs = std::clamp(engine.getTimelineInputCaptureInputChannels(), 0, capturedChannels);
        for (auto& track : tracks)
            writeBlock(track, frames, inputs);
        totalSamples.fetch_add(frames);
        drained = true;
    }
    if (drained)
        liveTakePeaks.handOver(totalSamples.load(),
                               [this](std::size_t take) -> const std::vector<LivePeak>& { return tracks[take].livePeaks; });
}

void DesktopTimelineInputRecorder::writeBlock(TrackRecording& track, int frames, int inputs)
{
    const float* left = nullptr;
    const float* right = nullptr;
    if (track.systemAudio)
    {
        left = systemAudioBlock.getReadPointer(0);
        right = systemAudioBlock.getReadPointer(1);
    }
    else
    {
        // A pair that would run past the device's inputs records its first channel twice.
        const bool pair = track.channelCount >= 2 && track.firstChannel + 1 < inputs;
        left = captureBuffer.getReadPointer(track.firstChannel);
        right = captureBuffer.getReadPointer(pair ? track.firstChannel + 1 : track.firstChannel);
    }
    if (track.writer != nullptr)
    {
        const float* channels[] = { left, right };
        track.writer->writeFromFloatArrays(channels, 2, frames);
    }
    accumulatePeaks(track, left, right, frames);
}

void DesktopTimelineInputRecorder::accumulatePeaks(TrackRecording& track, const float* left, const float* right,
                                                   int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        const float mono = (left[frame] + right[frame]) * 0.5f;
        if (track.currentPeakSamples == 0)
            track.currentPeak = { mono, mono };
        else
        {
            track.currentPeak.min = std::min(track.currentPeak.min, mono);
            track.currentPeak.max = std::max(track.currentPeak.max, mono);
        }
        const float magnitude = std::abs(mono);
        peak.store(std::max(peak.load(), magnitude));
        track.peak = std::max(track.peak, magnitude);
        if (++track.currentPeakSamples == livePeakSamples)
        {
            track.livePeaks.push_back(track.currentPeak);
            track.currentPeakSamples = 0;
        }
    }
}

void DesktopTimelineInputRecorder::readSystemAudioBlock(int frames)
{
    systemAudioBlock.setSize(2, frames, false, false, true);
    systemAudioBlock.clear();
    if (! systemAudioActive)
        return;
    if (! systemAudioPrimed)
    {
        drainPendingSystemAudio();
        systemAudioPrimed = true;
    }

    const double captureRate = systemAudioCapture.status().sampleRate;
    if (captureRate <= 0.0 || sampleRate <= 0.0 || std::abs(captureRate - sampleRate) < sameRateTolerance)
    {
        systemAudioCapture.read(systemAudioBlock); // what does not arrive stays silent
        return;
    }
    resampler.followCaptureRate(captureRate);
    resampler.process(captureRate / sampleRate, systemAudioBlock, frames, readSystemAudio);
}

void DesktopTimelineInputRecorder::drainPendingSystemAudio()
{
    resampler.discardQueued(readSystemAudio);
}

} // namespace nolk::desktop
