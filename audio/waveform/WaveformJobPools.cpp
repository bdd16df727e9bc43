/*
 * Makes each pool on the first call of its accessor, inside the initialiser of a function-local
 * static, so threads that race for the first call still get one pool. The same initialiser
 * publishes the pool's address in an atomic pointer, which the IfCreated methods read.
 */
#include "audio/waveform/WaveformJobPools.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "platform/JoiningThreadPool.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace nolk::audio
{

namespace
{

// These let a caller ask for a pool without starting its threads: going through preview() or
// peakCacheWrite() would create the pool just to look at it.
std::atomic<platform::JoiningThreadPool*> createdPreviewPool { nullptr };
std::atomic<platform::JoiningThreadPool*> createdPeakCacheWritePool { nullptr };

} // namespace

platform::JoiningThreadPool& WaveformJobPools::preview()
{
    static platform::JoiningThreadPool& pool = []() -> platform::JoiningThreadPool& {
        // The registry must outlive the pool whose jobs open readers through it; statics
        // go in reverse order of their making.
        sharedAudioFormatRegistry();
        static platform::JoiningThreadPool instance(previewThreads, "Nolk Studio waveform preview");
        createdPreviewPool.store(&instance);
        return instance;
    }();
    return pool;
}

platform::JoiningThreadPool& WaveformJobPools::peakCacheWrite()
{
    static platform::JoiningThreadPool& pool = []() -> platform::JoiningThreadPool& {
        static platform::JoiningThreadPool instance(peakCacheWriteThreads, "Nolk Studio peak cache write");
        createdPeakCacheWritePool.store(&instance);
        return instance;
    }();
    return pool;
}

platform::JoiningThreadPool* WaveformJobPools::previewIfCreated() noexcept
{
    return createdPreviewPool.load();
}

platform::JoiningThreadPool* WaveformJobPools::peakCacheWriteIfCreated() noexcept
{
    return createdPeakCacheWritePool.load();
}

} // namespace nolk::audio
