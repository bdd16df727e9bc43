#include "audio/waveform/WaveformJobPools.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace nolk::audio
{

namespace
{

std::atomic<juce::ThreadPool*> createdPreviewPool { nullptr };
std::atomic<juce::ThreadPool*> createdPeakCacheWritePool { nullptr };

} // namespace

juce::ThreadPool& WaveformJobPools::preview()
{
    static juce::ThreadPool& pool = []() -> juce::ThreadPool& {
        // The registry must outlive the pool whose jobs open readers through it; statics
        // go in reverse order of their making.
        sharedAudioFormatRegistry();
        static juce::ThreadPool instance(previewThreads);
        createdPreviewPool.store(&instance);
        return instance;
    }();
    return pool;
}

juce::ThreadPool& WaveformJobPools::peakCacheWrite()
{
    static juce::ThreadPool& pool = []() -> juce::ThreadPool& {
        static juce::ThreadPool instance(peakCacheWriteThreads);
        createdPeakCacheWritePool.store(&instance);
        return instance;
    }();
    return pool;
}

juce::ThreadPool* WaveformJobPools::previewIfCreated() noexcept
{
    return createdPreviewPool.load();
}

juce::ThreadPool* WaveformJobPools::peakCacheWriteIfCreated() noexcept
{
    return createdPeakCacheWritePool.load();
}

} // namespace nolk::audio
