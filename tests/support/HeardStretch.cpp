/*
 * Works out what a probe heard in two independent passes over one HeardStretch: the tone's pitch
 * from its half periods, and how much of each long silence its late cycles explain. Neither
 * function changes the stretch or keeps state, so they can be called in either order.
 */
#include "tests/support/HeardStretch.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace nolk::test
{

namespace
{
// How long after a late cycle JACK's notice of it may come.
constexpr double xrunNoticeDelaySeconds = 0.1;
} // namespace

double pitchHz(const HeardStretch& stretch, double rate)
{
    // Intervals of zero or less carry no length and are dropped before the count of eight is
    // checked.
    std::vector<double> intervals;
    intervals.reserve(stretch.halfPeriods.size());
    for (const auto& halfPeriod : stretch.halfPeriods)
        if (halfPeriod.samples > 0.0)
            intervals.push_back(halfPeriod.samples);
    if (intervals.size() < 8 || rate <= 0.0)
        return 0.0;
    auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    // Only the middle element needs its sorted place, so a partial ordering is enough. With an
    // even count this is the upper of the two middle values: index 4 of 8.
    std::nth_element(intervals.begin(), middle, intervals.end());
    const double median = *middle;
    double sum = 0.0;
    int counted = 0;
    for (const double interval : intervals)
        if (std::abs(interval - median) <= 0.1 * median)
        {
            sum += interval;
            ++counted;
        }
    // Two half periods make one cycle, so a mean of 60 samples at a rate of 48000 gives 48000 /
    // 120 = 400 Hz.
    return counted > 0 ? rate / (2.0 * sum / counted) : 0.0;
}

SilenceVerdict judgeSilences(const HeardStretch& stretch, std::int64_t allowedFrames, double rate)
{
    SilenceVerdict verdict;
    verdict.lateCycles = static_cast<int>(stretch.lateCycles.size());
    std::ostringstream account;
    for (const auto& silence : stretch.silences)
    {
        // Taken before the bound is applied, so longestFrames also reflects silences that are
        // allowed.
        verdict.longestFrames = std::max(verdict.longestFrames, silence.frames);
        if (silence.frames <= allowedFrames)
            continue;
        // Cover adds up over the late cycles near this silence, and a cycle near two silences
        // counts in full for both. At 48000 Hz, a cycle of 256 frames that missed 256 and ran 1000
        // us late covers 256 + 256 + 48 = 560, leaving 464 of a 1024-frame silence unexplained.
        std::int64_t covered = 0;
        std::ostringstream late;
        for (const auto& cycle : stretch.lateCycles)
        {
            const auto reach = 2 * cycle.frames;
            // JACK's server tells of an xrun on another thread, some time after the cycle.
            const auto noticeDelay = cycle.xrun ? static_cast<std::int64_t>(rate * xrunNoticeDelaySeconds) : 0;
            if (cycle.sample + cycle.frames < silence.startSample - reach
                || cycle.sample - noticeDelay > silence.startSample + silence.frames + reach)
                continue;
            const auto lateFrames = static_cast<std::int64_t>(std::llround(static_cast<double>(cycle.lateMicros) * rate / 1.0e6));
            covered += cycle.frames + cycle.missedFrames + lateFrames;
            late << " [at " << cycle.sample << ": " << cycle.frames << " frames, missed " << cycle.missedFrames
                 << ", " << cycle.lateMicros << " us late" << (cycle.xrun ? ", xrun" : "") << "]";
        }
        // Cover can exceed the silence, so the remainder stops at zero.
        const auto unexplained = std::max<std::int64_t>(0, silence.frames - covered);
        verdict.longestUnexplainedFrames = std::max(verdict.longestUnexplainedFrames, unexplained);
        account << "silence of " << silence.frames << " frames at sample " << silence.startSample << ", "
                << unexplained << " not accounted for; late cycles:" << (late.str().empty() ? " none" : late.str()) << "\n";
    }
    verdict.account = account.str();
    return verdict;
}

} // namespace nolk::test
