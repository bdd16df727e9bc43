// What the sound tests conclude from a probe's stretch: the pitch is the tone's own however many
// blocks a late machine lost or repeated, and a silence counts against the player unless late
// cycles of the same moment account for it, and only as far as they do.
#include "tests/support/HeardStretch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nolk::test;

constexpr double rate = 48000.0;

// Two seconds of a tone's half periods, every `oddEvery`-th one replaced by what a lost block
// (a short one) or a gap (a long one) leaves.
HeardStretch toneOf(double hz, int oddEvery = 0)
{
    HeardStretch stretch;
    const double half = rate / (2.0 * hz);
    double at = 0.0;
    for (int i = 0; at < 2.0 * rate; ++i)
    {
        const double samples = oddEvery > 0 && i % oddEvery == 0 ? (i % (2 * oddEvery) == 0 ? half * 0.3 : half * 5.0) : half;
        at += samples;
        stretch.halfPeriods.push_back({ static_cast<std::int64_t>(at), samples });
    }
    return stretch;
}

TEST(HeardStretchTest, ThePitchIsTheTonesOwnWhateverLateCyclesDidToIt)
{
    struct Case
    {
        const char* what;
        double toneHz;
        int oddEvery;
    };
    for (const auto& c : { Case { "a clean tone", 220.0, 0 }, Case { "one interval in five lost or stretched", 220.0, 5 },
                           Case { "a tone at the wrong rate, as damaged", 220.0 * 44100.0 / 48000.0, 5 } })
        EXPECT_NEAR(pitchHz(toneOf(c.toneHz, c.oddEvery), rate), c.toneHz, 0.05) << c.what;

    HeardStretch few;
    for (int i = 0; i < 7; ++i)
        few.halfPeriods.push_back({ i * 109, 109.0 });
    EXPECT_EQ(pitchHz(few, rate), 0.0) << "seven half periods tell no pitch";
}

TEST(HeardStretchTest, ASilenceCountsAgainstThePlayerAsFarAsNoLateCycleAccountsForIt)
{
    const LateCycle skippedBefore { .sample = 9872, .frames = 64, .missedFrames = 128 };
    const LateCycle farAway { .sample = 40000, .frames = 64, .missedFrames = 128 };
    // Seen 50 and 200 ms after the silence: JACK's notice of an xrun comes late, but not that late.
    const LateCycle noticedSoon { .sample = 10000 + 2400, .frames = 128, .xrun = true };
    const LateCycle noticedLater { .sample = 10000 + 9600, .frames = 128, .xrun = true };
    const LateCycle ranLate { .sample = 9936, .frames = 64, .lateMicros = 2000 };
    struct Case
    {
        const char* what;
        std::int64_t silentFrames;
        std::vector<LateCycle> late;
        std::int64_t unexplained;
    };
    const Case cases[] = {
        { "within the bound", 64, {}, 0 },
        { "nothing late", 128, {}, 128 },
        { "a skipped cycle just before", 128, { skippedBefore }, 0 },
        { "a late cycle far away", 128, { farAway }, 128 },
        { "an xrun told 50 ms after", 100, { noticedSoon }, 0 },
        { "an xrun told 200 ms after", 100, { noticedLater }, 100 },
        // 64 frames of its own, 96 it was late (2 ms).
        { "a cycle that ran late", 200, { ranLate }, 40 },
        { "a second of silence beside two late cycles", 48000, { skippedBefore, ranLate }, 48000 - 192 - 160 },
    };
    for (const auto& c : cases)
    {
        HeardStretch stretch;
        stretch.silences.push_back({ 10000, c.silentFrames });
        stretch.lateCycles = c.late;
        const auto verdict = judgeSilences(stretch, 64, rate);
        EXPECT_EQ(verdict.longestFrames, c.silentFrames) << c.what;
        EXPECT_EQ(verdict.longestUnexplainedFrames, c.unexplained) << c.what << "\n" << verdict.account;
        EXPECT_EQ(verdict.account.empty(), c.silentFrames <= 64) << c.what << ": only silences over the bound are told of";
    }
}

} // namespace
