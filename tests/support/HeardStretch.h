#pragma once

// What a JACK probe heard over a stretch of a steady tone, and the server's account of the same
// stretch, so that a test can tell sound the player produced from what a late machine did to it.
//
// A cycle that comes late (the probe ran after the next cycle should have begun, the server
// skipped the probe for a cycle, or it reported an xrun) can cost the probe a period of the
// player's sound or repeat one: on a loaded machine the server's graph loses blocks the player
// rendered in time. So a silence counts against the player only where no late cycle accounts
// for it, and the pitch is read from the tone's half periods, where a lost or repeated block
// makes one odd interval that the estimate leaves out.
#include <cstdint>
#include <string>
#include <vector>

namespace nolk::test
{

struct HeardSilence
{
    std::int64_t startSample = 0; // in the probe's count of the samples it was given
    std::int64_t frames = 0;
};

struct LateCycle
{
    std::int64_t sample = 0;       // where the cycle began in the probe's count
    std::int64_t frames = 0;       // the cycle's length
    std::int64_t missedFrames = 0; // frames of cycles the server skipped the probe for before it
    std::int64_t lateMicros = 0;   // how long after the next cycle's planned start it ran (0: in time),
                                   // or the delay the server gave for its xrun
    bool xrun = false;             // the server reported an xrun in or just before it
};

struct HeardStretch
{
    std::vector<HeardSilence> silences;
    std::vector<LateCycle> lateCycles;
    // A crossing of the tone's zero: where it ended and the half period before it, in samples.
    struct HalfPeriod
    {
        std::int64_t endSample = 0;
        double samples = 0.0;
    };
    std::vector<HalfPeriod> halfPeriods;
};

// The tone's pitch in Hz at `rate` from the stretch's half periods: their median, then the mean of
// those within 10 % of it (a gap or a lost or repeated block makes an interval far off). 0 when
// fewer than eight half periods were heard.
double pitchHz(const HeardStretch& stretch, double rate);

struct SilenceVerdict
{
    std::int64_t longestFrames = 0;
    // The longest silence no late cycle accounts for: the player's own.
    std::int64_t longestUnexplainedFrames = 0;
    int lateCycles = 0;
    // Each silence longer than the bound, with the late cycles that account for it or "none".
    std::string account;
};

// A silence longer than `allowedFrames` is accounted for by the late cycles that began within two
// of their periods before it to two after it (one with an xrun up to 100 ms after it, since the
// server's notice may come late): each covers its own length, the frames it missed and its
// lateness. Whatever of the silence they do not cover is the player's.
SilenceVerdict judgeSilences(const HeardStretch& stretch, std::int64_t allowedFrames, double rate);

} // namespace nolk::test
