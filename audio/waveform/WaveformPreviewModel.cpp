/*
 * Holds what a waveform view shows: a state, an error reason, the source length and the peak
 * levels, replaced together under one lock. A request first cancels the one before it and takes a
 * new generation number and cancel flag, then publishes an interim or final state, and for an
 * existing file queues a job. The job's result comes back through applyJobResult, which drops it
 * if the generation has moved on. The listener is called after each publish, outside the lock.
 */
#include "audio/waveform/WaveformPreviewModel.h"

#include "audio/waveform/PeakPyramidGenerationResult.h"
#include "audio/waveform/WaveformJobPools.h"
#include "platform/JoiningThreadPool.h"
#include "audio/waveform/WaveformPeakPyramid.h"
#include "audio/waveform/WaveformPreviewJob.h"

#include <utility>

namespace nolk::audio
{

namespace
{

// An empty list stands in for a null pointer, so peaks() can dereference basePeaks without a test.
WaveformPeakList emptyPeakList()
{
    return std::make_shared<const std::vector<WaveformPeak>>();
}

} // namespace

WaveformPreviewModel::WaveformPreviewModel(int peakCount)
    : basePeakCount(peakCount),
      basePeaks(emptyPeakList()),
      cancelFlag(std::make_shared<std::atomic<bool>>(false)),
      aliveFlag(std::make_shared<std::atomic<bool>>(true))
{
}

// The cancel flag stops a job that is still working; the alive flag stops a callback already
// posted from using the model. The lock is needed because beginRequest replaces the cancel flag
// pointer.
WaveformPreviewModel::~WaveformPreviewModel()
{
    {
        const juce::ScopedLock scopedLock(lock);
        cancelFlag->store(true);
    }
    aliveFlag->store(false);
    ++generation;
}

void WaveformPreviewModel::setListener(std::function<void()> newListener)
{
    const juce::ScopedLock scopedLock(lock);
    listener = std::move(newListener);
}

// Beginning a request, though no job follows, keeps an older job's late result from overwriting
// the empty state.
void WaveformPreviewModel::clear()
{
    beginRequest();
    publish(WaveformPreviewState::empty, std::vector<WaveformPeak> {}, {});
}

void WaveformPreviewModel::markMissing()
{
    beginRequest();
    publish(WaveformPreviewState::missing, std::vector<WaveformPeak> {}, "asset file missing");
}

void WaveformPreviewModel::loadFromFileAsync(const juce::File& file)
{
    loadFromFileAsync(file, WaveformPreviewLoadOptions {});
}

void WaveformPreviewModel::loadFromFileAsync(const juce::File& file, WaveformPreviewLoadOptions options)
{
    const auto [jobGeneration, jobCancelFlag] = beginRequest();

    if (! file.existsAsFile())
    {
        publish(WaveformPreviewState::missing, std::vector<WaveformPeak> {}, "file missing");
        return;
    }

    // Published before the job is queued, so loading cannot follow the job's own result. If the
    // listener starts another request from here, this job's flag is already set and the job ends
    // at once.
    publish(WaveformPreviewState::loading, std::vector<WaveformPeak> {}, {});
    WaveformJobPools::preview().addJob(new PreviewJob(this, file, jobGeneration, basePeakCount, aliveFlag,
                                                      jobCancelFlag, std::move(options)),
                                       true);
}

// Publishes nothing and keeps the generation, so a model that was loading stays in that state
// until the next request.
void WaveformPreviewModel::cancelPendingJob()
{
    const juce::ScopedLock scopedLock(lock);
    cancelFlag->store(true);
}

WaveformPreviewState WaveformPreviewModel::state() const
{
    const juce::ScopedLock scopedLock(lock);
    return currentState;
}

juce::String WaveformPreviewModel::lastErrorReason() const
{
    const juce::ScopedLock scopedLock(lock);
    return errorReason;
}

std::int64_t WaveformPreviewModel::sourceLengthSamples() const
{
    const juce::ScopedLock scopedLock(lock);
    return lengthSamples;
}

// Copies the whole list; peaksSnapshot shares it instead. The shared lists are const and a publish
// swaps pointers, so a snapshot already taken does not change.
std::vector<WaveformPeak> WaveformPreviewModel::peaks() const
{
    const juce::ScopedLock scopedLock(lock);
    return *basePeaks;
}

WaveformPeakList WaveformPreviewModel::peaksSnapshot() const
{
    const juce::ScopedLock scopedLock(lock);
    return basePeaks;
}

WaveformPeakList WaveformPreviewModel::peaksSnapshotForSamplesPerPixel(double samplesPerPixel) const
{
    // Levels and length are read under one lock, so both come from the same publish.
    const juce::ScopedLock scopedLock(lock);
    if (levels.empty())
        return basePeaks;

    const auto& level = levels[WaveformPeakPyramid::levelForSamplesPerPixel(levels, lengthSamples, samplesPerPixel)];
    return level != nullptr ? level : basePeaks;
}

std::pair<int, WaveformPreviewModel::CancelFlag> WaveformPreviewModel::beginRequest()
{
    const juce::ScopedLock scopedLock(lock);
    cancelFlag->store(true);
    // A new flag is made because resetting the old one would revive the job that holds it. Number
    // and flag change under one lock and so belong to the same request.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    return { ++generation, cancelFlag };
}

void WaveformPreviewModel::applyJobResult(int jobGeneration, PeakPyramidGenerationResult&& result)
{
    // If generation 3 began after the result of job 2 was posted, that result is dropped here.
    if (generation.load() != jobGeneration)
        return;

    std::vector<WaveformPeakList> publishedLevels;
    publishedLevels.reserve(result.levels.size());
    for (auto& level : result.levels)
        publishedLevels.push_back(std::make_shared<const std::vector<WaveformPeak>>(std::move(level)));

    // A result without levels means failure; its reason is published with it.
    if (publishedLevels.empty())
        publish(WaveformPreviewState::failed, std::move(publishedLevels), result.sourceLengthSamples,
                result.errorReason);
    else
        publish(WaveformPreviewState::ready, std::move(publishedLevels), result.sourceLengthSamples, {});
}

void WaveformPreviewModel::publish(WaveformPreviewState newState, std::vector<WaveformPeak> newPeaks,
                                   juce::String reason)
{
    std::vector<WaveformPeakList> newLevels;
    if (! newPeaks.empty())
        newLevels.push_back(std::make_shared<const std::vector<WaveformPeak>>(std::move(newPeaks)));
    publish(newState, std::move(newLevels), 0, std::move(reason));
}

void WaveformPreviewModel::publish(WaveformPreviewState newState, std::vector<WaveformPeakList> newLevels,
                                   std::int64_t newSourceLengthSamples, juce::String reason)
{
    std::function<void()> listenerToCall;
    {
        const juce::ScopedLock scopedLock(lock);
        currentState = newState;
        errorReason = std::move(reason);
        levels = std::move(newLevels);
        // Shares level 0 rather than copying it, and falls back to an empty list so the pointer is
        // not null.
        basePeaks = ! levels.empty() && levels.front() != nullptr ? levels.front() : emptyPeakList();
        lengthSamples = newSourceLengthSamples;
        listenerToCall = listener;
    }

    // Called on a copy after the lock is released, so a slow listener does not block other threads
    // reading the model, and it may replace itself through setListener.
    if (listenerToCall)
        listenerToCall();
}

} // namespace nolk::audio
