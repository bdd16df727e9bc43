/*
 * Carries growing lists of peaks from one thread to another in two steps under one mutex. handOver
 * copies the new tail of each source list into pending; view moves pending onto the end of the
 * lists it returns. reset gives every per-take list the same length and comes before both.
 */
#include "desktop/recording/LiveTakePeaks.h"

namespace nolk::desktop
{

void LiveTakePeaksHandover::reset(const std::vector<std::uint64_t>& audioTrackIds, double sampleRate)
{
    const std::lock_guard<std::mutex> guard(lock);
    pending.assign(audioTrackIds.size(), {});
    pendingTotalSamples = 0;
    handedOver.assign(audioTrackIds.size(), 0);
    shown.sampleRate = sampleRate;
    shown.totalSamples = 0;
    shown.takes.clear();
    for (const auto id : audioTrackIds)
        shown.takes.push_back({ id, {} });
}

void LiveTakePeaksHandover::handOver(
    std::int64_t totalSamples, const std::function<const std::vector<LiveTakePeak>&(std::size_t)>& peaksOfTake)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (std::size_t take = 0; take < handedOver.size(); ++take)
    {
        const auto& peaks = peaksOfTake(take);
        // With 5 peaks handed over and 8 in the list, those at 5, 6 and 7 are copied and the count
        // becomes 8.
        if (peaks.size() > handedOver[take])
        {
            pending[take].insert(pending[take].end(), peaks.begin() + static_cast<std::ptrdiff_t>(handedOver[take]),
                                 peaks.end());
            handedOver[take] = peaks.size();
        }
    }
    pendingTotalSamples = totalSamples;
}

const LiveTakeView& LiveTakePeaksHandover::view()
{
    const std::lock_guard<std::mutex> guard(lock);
    for (std::size_t take = 0; take < pending.size() && take < shown.takes.size(); ++take)
    {
        auto& arrived = pending[take];
        auto& peaks = shown.takes[take].peaks;
        peaks.insert(peaks.end(), arrived.begin(), arrived.end());
        arrived.clear();
    }
    shown.totalSamples = pendingTotalSamples;
    // The reference outlives the lock. That works because handOver does not touch shown.
    return shown;
}

} // namespace nolk::desktop
