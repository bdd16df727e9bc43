/*
 * Gathers load and write figures in one set of atomics that all cache objects share. recordLoad
 * and recordWrite add to them, snapshot turns them into plain numbers and milliseconds, and reset
 * sets them to zero. Each counter is atomic by itself but the set is not, so a snapshot taken
 * during a load may show only part of it.
 */
#include "audio/waveform/WaveformPeakCacheCounters.h"

#include <atomic>

namespace nolk::audio
{

namespace
{

struct Counters
{
    std::atomic<std::uint64_t> hits { 0 };
    std::atomic<std::uint64_t> misses { 0 };
    std::atomic<std::uint64_t> versionMismatches { 0 };
    std::atomic<std::uint64_t> staleEntries { 0 };
    std::atomic<std::uint64_t> invalidEntries { 0 };
    std::atomic<std::uint64_t> bytesRead { 0 };
    std::atomic<std::uint64_t> bytesWritten { 0 };
    std::atomic<std::uint64_t> loads { 0 };
    // Time is summed in whole microseconds and becomes milliseconds only in a snapshot, so adding
    // needs no floating-point atomics.
    std::atomic<std::uint64_t> totalLoadMicroseconds { 0 };
    std::atomic<std::uint64_t> maxLoadMicroseconds { 0 };
    std::atomic<std::uint64_t> hitsTotal { 0 };
};

Counters& counters()
{
    static Counters processCounters;
    return processCounters;
}

// A negative count would wrap to a huge unsigned number and spoil the sum, so it adds nothing.
std::uint64_t nonNegative(std::int64_t value)
{
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

} // namespace

void WaveformPeakCacheCounters::recordLoad(WaveformPeakCache::LoadStatus status, std::int64_t bytesRead,
                                           std::uint64_t microseconds)
{
    auto& c = counters();
    c.loads.fetch_add(1);
    c.bytesRead.fetch_add(nonNegative(bytesRead));
    c.totalLoadMicroseconds.fetch_add(microseconds);

    auto longest = c.maxLoadMicroseconds.load();
    // Raises the maximum without a lock. A failed exchange puts the current value into longest, so
    // the loop ends once this load is stored or another thread has stored one at least as long.
    while (microseconds > longest && ! c.maxLoadMicroseconds.compare_exchange_weak(longest, microseconds))
    {
    }

    switch (status)
    {
        case WaveformPeakCache::LoadStatus::hit:
            c.hits.fetch_add(1);
            c.hitsTotal.fetch_add(1);
            break;
        case WaveformPeakCache::LoadStatus::miss: c.misses.fetch_add(1); break;
        case WaveformPeakCache::LoadStatus::versionMismatch: c.versionMismatches.fetch_add(1); break;
        case WaveformPeakCache::LoadStatus::stale: c.staleEntries.fetch_add(1); break;
        case WaveformPeakCache::LoadStatus::invalid: c.invalidEntries.fetch_add(1); break;
        // A cancelled load is in loads and in the times but in no outcome counter, so the outcomes
        // can add up to less than loads.
        case WaveformPeakCache::LoadStatus::cancelled: break;
    }
}

void WaveformPeakCacheCounters::recordWrite(std::int64_t bytesWritten)
{
    counters().bytesWritten.fetch_add(nonNegative(bytesWritten));
}

WaveformPeakCache::Diagnostics WaveformPeakCacheCounters::snapshot()
{
    const auto& c = counters();
    WaveformPeakCache::Diagnostics d;
    d.hits = c.hits.load();
    d.misses = c.misses.load();
    d.versionMismatches = c.versionMismatches.load();
    d.staleEntries = c.staleEntries.load();
    d.invalidEntries = c.invalidEntries.load();
    d.bytesRead = c.bytesRead.load();
    d.bytesWritten = c.bytesWritten.load();
    d.loads = c.loads.load();
    const auto total = c.totalLoadMicroseconds.load();
    // Uses the copied load count for both the zero test and the division. A total of 4500
    // microseconds over 3 loads gives 1.5 ms.
    d.averageLoadMs = d.loads == 0 ? 0.0 : static_cast<double>(total) / 1000.0 / static_cast<double>(d.loads);
    d.maxLoadMs = static_cast<double>(c.maxLoadMicroseconds.load()) / 1000.0;
    d.hitsTotal = c.hitsTotal.load();
    return d;
}

void WaveformPeakCacheCounters::reset()
{
    auto& c = counters();
    for (auto* counter : { &c.hits, &c.misses, &c.versionMismatches, &c.staleEntries, &c.invalidEntries,
                           &c.bytesRead, &c.bytesWritten, &c.loads, &c.totalLoadMicroseconds,
                           &c.maxLoadMicroseconds, &c.hitsTotal })
        counter->store(0);
}

} // namespace nolk::audio
