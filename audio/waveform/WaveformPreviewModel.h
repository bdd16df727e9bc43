#pragma once

#include "audio/waveform/WaveformPeak.h"
#include "audio/waveform/WaveformPreviewLoadOptions.h"
#include "audio/waveform/WaveformPreviewState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{

struct PeakPyramidGenerationResult;

// The waveform of one audio file for drawing: basePeakCount min/max peaks over the whole
// file and a pyramid of coarser lists above them. Loads run in the background, from the
// peak cache when it can and otherwise by decoding, and freshly decoded peaks are written
// back to the cache. A newer request always wins: results of superseded or cancelled loads
// are dropped. Requests are made on the message thread; the readers may be called from any
// thread and hand out immutable lists. The listener hears of every change of state or peaks.
class WaveformPreviewModel
{
public:
    explicit WaveformPreviewModel(int basePeakCount);
    ~WaveformPreviewModel();

    WaveformPreviewModel(const WaveformPreviewModel&) = delete;
    WaveformPreviewModel& operator=(const WaveformPreviewModel&) = delete;

    // Called outside the lock, on the thread that published (the message thread for loads).
    void setListener(std::function<void()> listener);

    void clear();
    // For an asset the project knows but whose file is gone.
    void markMissing();
    void loadFromFileAsync(const juce::File& file);
    void loadFromFileAsync(const juce::File& file, WaveformPreviewLoadOptions options);
    // Stops the current load without publishing anything.
    void cancelPendingJob();

    WaveformPreviewState state() const;
    juce::String lastErrorReason() const;
    std::int64_t sourceLengthSamples() const;
    std::vector<WaveformPeak> peaks() const;
    WaveformPeakList peaksSnapshot() const;
    // The coarsest pyramid level that still has at least one peak per pixel.
    WaveformPeakList peaksSnapshotForSamplesPerPixel(double samplesPerPixel) const;

private:
    class PreviewJob;
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // Cancels the current load and starts a new request; answers its number and flag.
    std::pair<int, CancelFlag> beginRequest();
    void applyJobResult(int jobGeneration, PeakPyramidGenerationResult&& result);

    void publish(WaveformPreviewState newState, std::vector<WaveformPeak> newPeaks, juce::String reason);
    void publish(WaveformPreviewState newState, std::vector<WaveformPeakList> newLevels,
                 std::int64_t newSourceLengthSamples, juce::String reason);

    const int basePeakCount;

    mutable juce::CriticalSection lock;
    WaveformPreviewState currentState { WaveformPreviewState::empty };
    juce::String errorReason;
    WaveformPeakList basePeaks;
    std::vector<WaveformPeakList> levels;
    std::int64_t lengthSamples { 0 };
    std::function<void()> listener;
    CancelFlag cancelFlag;

    std::atomic<int> generation { 0 };
    std::shared_ptr<std::atomic<bool>> aliveFlag;
};

} // namespace nolk::audio
