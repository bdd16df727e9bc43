#pragma once

namespace nolk::platform
{
class JoiningThreadPool;
}

namespace nolk::audio
{

// The process-wide worker pools of waveform previews: two threads that load or decode
// peaks, and one that writes fresh peaks to the cache. Each is made on first use and lives
// until the process ends.
class WaveformJobPools
{
public:
    static constexpr int previewThreads = 2;
    static constexpr int peakCacheWriteThreads = 1;

    static platform::JoiningThreadPool& preview();
    static platform::JoiningThreadPool& peakCacheWrite();

    // Null until the pool is first used.
    static platform::JoiningThreadPool* previewIfCreated() noexcept;
    static platform::JoiningThreadPool* peakCacheWriteIfCreated() noexcept;
};

} // namespace nolk::audio
