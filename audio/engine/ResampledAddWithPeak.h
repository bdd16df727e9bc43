#pragma once

#include <array>
#include <cstdint>

namespace nolk::audio
{

// How an output reads a sample's channels at one region index: one channel as it is, one
// channel at -3 dB, or the half-sum of two channels.
enum class ResampledTap
{
    plain,
    scaled,
    summed
};

// One output's source: the channel (and for a summed tap the second channel) at region index
// 0, which is the region's last frame when it plays reversed.
struct ResampledSource
{
    const float* channel { nullptr };
    const float* addedChannel { nullptr };
};

// A read step in fixed point: `whole` holds region samples x 2^32, `fraction` the next 32
// bits, so a step carries the increment to 2^-64 of a sample.
struct ResampledStep
{
    std::uint64_t whole { std::uint64_t { 1 } << 32 };
    std::uint32_t fraction { 0 };

    // The step rounded up to 2^-32 of a sample: what frames between two anchors add.
    std::uint64_t roundedUp() const noexcept { return whole + (fraction != 0 ? 1 : 0); }
};

// A run of output frames read from a region at a fixed rate with linear interpolation. Read
// positions are "phases", region samples x 2^32: frame f counted from the read head's origin
// reads at resampledPhase(origin, step, f), the samples at k = phase >> 32 and k + 1, weighted
// by the fraction (phase mod 2^32) / 2^32 to 24 bits. The phase is a function of the frame
// count in integers, never a sum carried from frame to frame, so a run split anywhere reads
// exactly the same positions; it is never below the exact position and at most 2^-29 of a
// sample above it (see resampledPhase), so a hit whose last position falls exactly on the end
// of its sample ends there. The caller keeps k + 1 inside the region (and inside
// readableFrames) for every frame of the run.
struct ResampledRun
{
    std::array<ResampledSource, 2> sources;
    // 1: every output reads sources[0]; 2: output j reads sources[j].
    int sourceCount { 1 };
    ResampledTap tap { ResampledTap::plain };
    float tapScale { 1.0f }; // the scaled tap's gain
    bool reverse { false };
    // Region indices that may be read from the source pointers in the reading direction: the
    // wide loops read whole windows of frames, which must stay inside the buffer.
    int readableFrames { 0 };
    std::uint64_t origin { 0 };
    ResampledStep step;
    std::uint64_t firstFrame { 0 }; // the run's first frame, counted from the origin
    int frames { 0 };
};

// Where a run goes: one or two outputs, each destination[j][i] += s_j(i) * gains[j].
struct ResampledOutputs
{
    std::array<float*, 2> destinations { nullptr, nullptr };
    std::array<float, 2> gains { 0.0f, 0.0f };
    int count { 1 };
    bool measurePeaks { true }; // without, the peaks returned are 0
};

constexpr double resampledPhaseUnit = 4294967296.0; // 2^32: one region sample
// Every this many frames from the origin (an anchor) the phase is worked out from the exact
// step; the frames between add the step rounded up, which gains less than 2^-32 of a sample a
// frame. The wide loops work out one phase in scalar registers per group of frames.
constexpr std::uint64_t resampledAnchorFrames = 8;

// The phase of frame `frame` from the origin: origin + frame x step rounded up to 2^-32 at the
// anchor before it, plus the step rounded up for each frame since.
inline std::uint64_t resampledPhase(std::uint64_t origin, ResampledStep step, std::uint64_t frame) noexcept
{
    const std::uint64_t anchor = frame - frame % resampledAnchorFrames;
    const std::uint64_t high = anchor >> 32;
    const std::uint64_t low = anchor & 0xffffffffu;
    const std::uint64_t atAnchor =
        origin + anchor * step.whole + high * step.fraction + ((low * step.fraction + 0xffffffffu) >> 32);
    return atAnchor + (frame - anchor) * step.roundedUp();
}

// The region index a phase reads first, and its fraction, as every path works them out.
inline int resampledIndex(std::uint64_t phase) noexcept
{
    return static_cast<int>(phase >> 32);
}

inline float resampledFraction(std::uint64_t phase) noexcept
{
    return static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(phase) >> 8)) * 0x1p-24f;
}

// One sample of a source at region index `index`, as every path reads it.
inline float resampledTapAt(const ResampledSource& source, ResampledTap tap, float scale, bool reverse, int index) noexcept
{
    const int at = reverse ? -index : index;
    switch (tap)
    {
        case ResampledTap::scaled:
            return source.channel[at] * scale;
        case ResampledTap::summed:
            return (source.channel[at] + source.addedChannel[at]) * 0.5f;
        case ResampledTap::plain:
        default:
            return source.channel[at];
    }
}

// Linear interpolation between two neighbouring samples, as every path rounds it.
inline float resampledInterpolation(float current, float next, float fraction) noexcept
{
    return current + (next - current) * fraction;
}

// Adds the run into the outputs, returning for each output the largest |s_j(i)| (the peak of
// the added values is that times |gains[j]|, as rounding keeps the order). Four frames at a
// time, and eight with windowed reads where the processor offers it; every width gives the
// same samples, bit for bit, as one frame at a time would.
std::array<float, 2> addResampledReturningPeaks(const ResampledRun& run, const ResampledOutputs& outputs) noexcept;
std::array<float, 2> addResampledReturningPeaksFourWide(const ResampledRun& run, const ResampledOutputs& outputs) noexcept;
// One frame at a time: the reference the wide loops keep to.
std::array<float, 2> addResampledReturningPeaksOneByOne(const ResampledRun& run, const ResampledOutputs& outputs) noexcept;

} // namespace nolk::audio
