#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace nolk::desktop
{

// The extremes of a take's mono mix over 1024 samples.
struct LiveTakePeak
{
    float min { 0.0f };
    float max { 0.0f };
};

// What the song timeline draws of the takes being recorded: how many samples each take holds
// and the peaks of each take so far, in target order.
struct LiveTakeView
{
    struct Take
    {
        std::uint64_t audioTrackId { 0 };
        std::vector<LiveTakePeak> peaks;
    };

    double sampleRate { 0.0 };
    std::int64_t totalSamples { 0 };
    std::vector<Take> takes;
};

// Hands the peaks the recorder's drain gains over to the message thread. The drain appends to
// its own lists on its writer thread; after each drain it hands over what is new, with the
// sample count that goes with it, and the message thread moves that into a view it alone owns.
// Neither side ever reads the other's lists, and the lock is held only for the hand-over.
class LiveTakePeaksHandover
{
public:
    // While no drain runs: a new recording of these tracks at that rate, or none.
    void reset(const std::vector<std::uint64_t>& audioTrackIds, double sampleRate = 0.0);

    // The drain's thread: take `index` now holds `peaksOfTake(index)`; the peaks after those
    // handed over before go across, and `totalSamples` with them.
    void handOver(std::int64_t totalSamples, const std::function<const std::vector<LiveTakePeak>&(std::size_t)>& peaksOfTake);

    // Message thread: the takes with everything handed over so far.
    const LiveTakeView& view();

private:
    std::mutex lock;
    // Under the lock: what waits for the message thread.
    std::vector<std::vector<LiveTakePeak>> pending;
    std::int64_t pendingTotalSamples { 0 };
    // The drain's own: how many peaks of each take it has handed over.
    std::vector<std::size_t> handedOver;
    // The message thread's own.
    LiveTakeView shown;
};

} // namespace nolk::desktop
