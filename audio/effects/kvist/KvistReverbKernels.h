#pragma once

namespace nolk::audio::kvist
{

// The insert reverb's lines a stretch at a time: the eight parallel combs of a channel over a
// stretch in which none of their lines wraps: each comb's cell output is damped into its `last`
// value, the input plus the fed-back `last` goes into the cell, and the outputs' sum (in the
// combs' order) goes to out.
struct CombStretch
{
    static constexpr int combs = 8;

    float* const* cells; // the combs' cells at the stretch's first sample
    float* last;         // the combs' damped values
    float* out;
};

// The damping and feedback: steady (damp and gain for every sample) when dampings is null,
// else per sample from dampings and feedbacks.
struct CombCoefficients
{
    const float* dampings { nullptr };
    const float* feedbacks { nullptr };
    float damp { 0.0f };
    float gain { 0.0f };
};

// Every sum and product is the one a sample-by-sample, comb-by-comb loop makes, in the same
// order, so the results are bit for bit the same whichever instructions the processor offers.
void runCombStretch(const CombStretch& channel, const float* in, int count, const CombCoefficients& coefficients) noexcept;
// Two channels over the same stretch and input, side by side where the processor offers
// eight-wide vectors, else one after the other (the four-wide version, which tests also call).
void runCombStretchPair(const CombStretch& left, const CombStretch& right, const float* in, int count,
                        const CombCoefficients& coefficients) noexcept;
void runCombStretchPairFourWide(const CombStretch& left, const CombStretch& right, const float* in, int count,
                                const CombCoefficients& coefficients) noexcept;

// One all-pass over a stretch in which its line does not wrap: each step reads and writes only
// its own cell (the line is longer than any vector), so eight or four go at once, with the same
// operations as one at a time.
void runAllPassStretch(float* cells, float* wet, int count) noexcept;
// The same at most four at a time, as on processors without eight-wide vectors.
void runAllPassStretchFourWide(float* cells, float* wet, int count) noexcept;

} // namespace nolk::audio::kvist
