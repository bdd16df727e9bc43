#pragma once

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The insert effects' filters as inline block loops whose state stays in registers for the
// whole block: a second-order section in transposed direct form II and a topology-preserving
// state-variable filter. The state-variable filter gives the same results as the framework's
// filter of that form, sample for sample; the section is that of the framework worked in
// double precision.
namespace nolk::audio::kvist
{

// Normalised biquad coefficients (a0 = 1).
struct BiquadCoefficients
{
    float b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };

    // From a design's {b0, b1, b2, a0, a1, a2}, scaled by 1 / a0 as the framework does.
    static BiquadCoefficients fromDesign(const std::array<float, 6>& design) noexcept
    {
        const float a0Inverse = design[3] != 0.0f ? 1.0f / design[3] : 0.0f;
        return { design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse, design[4] * a0Inverse,
                 design[5] * a0Inverse };
    }
};

// The state between blocks, in transposed direct form II, in double precision.
struct BiquadState
{
    double s1 { 0.0 }, s2 { 0.0 };

    bool isBelow(float level) const noexcept { return std::fabs(s1) < level && std::fabs(s2) < level; }
};

// The section in transposed direct form II, worked in double precision: in single precision
// the rounding, fed back through poles close to 1, strays by up to 4e-4 from the exact output
// of a 40 Hz shelf; in double the output is exact to within its own rounding to float. The
// state (s1, s2) between blocks is that of the direct form; within a block the outputs go two
// at a time, each pair from the two outputs before it, with f[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2]:
//     y[n]   = (f[n] - a2 y[n-2]) - a1 y[n-1]
//     y[n+1] = ((f[n+1] - a1 f[n]) + a1 a2 y[n-2]) + (a1 a1 - a2) y[n-1]
// so that the chain of dependent steps is one product and two sums a pair. V is double for one
// channel or a pair of doubles for two; both take the same operations, lane for lane.
template <typename V, typename Samples>
inline void runBiquadSection(const BiquadCoefficients& c, V& s1, V& s2, const Samples& io, int numSamples,
                             V (*splat)(double)) noexcept
{
    if (numSamples <= 0)
        return;
    const V b0 = splat(c.b0), b1 = splat(c.b1), b2 = splat(c.b2), a1 = splat(c.a1), a2 = splat(c.a2);
    const V sameSign = splat(static_cast<double>(c.a1) * c.a2);
    const V crossed = splat(static_cast<double>(c.a1) * c.a1 - c.a2);
    // x1, y1 the sample and output before the last; x0, y0 the last.
    V x1 = io.load(0);
    V y1 = b0 * x1 + s1;
    io.store(0, y1);
    if (numSamples == 1)
    {
        s1 = b1 * x1 - a1 * y1 + s2;
        s2 = b2 * x1 - a2 * y1;
        return;
    }
    V x0 = io.load(1);
    V y0 = (b0 * x0 + (b1 * x1 + s2)) - a1 * y1;
    io.store(1, y0);
    int n = 2;
    for (; n + 1 < numSamples; n += 2)
    {
        const V xa = io.load(n), xb = io.load(n + 1);
        const V fa = b0 * xa + b1 * x0 + b2 * x1;
        const V fb = b0 * xb + b1 * xa + b2 * x0;
        const V ya = (fa - a2 * y1) - a1 * y0;
        const V yb = ((fb - a1 * fa) + sameSign * y1) + crossed * y0;
        io.store(n, ya);
        io.store(n + 1, yb);
        x1 = xa;
        x0 = xb;
        y1 = ya;
        y0 = yb;
    }
    if (n < numSamples)
    {
        const V xa = io.load(n);
        const V ya = ((b0 * xa + b1 * x0 + b2 * x1) - a2 * y1) - a1 * y0;
        io.store(n, ya);
        x1 = x0;
        x0 = xa;
        y1 = y0;
        y0 = ya;
    }
    const V s2Before = b2 * x1 - a2 * y1;
    s1 = b1 * x0 - a1 * y0 + s2Before;
    s2 = b2 * x0 - a2 * y0;
}

struct BiquadChannel
{
    float* samples;

    double load(int i) const noexcept { return samples[i]; }
    void store(int i, double value) const noexcept { samples[i] = static_cast<float>(value); }
    static double splat(double value) noexcept { return value; }
};

inline void processBiquad(const BiquadCoefficients& c, BiquadState& state, float* samples, int numSamples) noexcept
{
    runBiquadSection<double>(c, state.s1, state.s2, BiquadChannel { samples }, numSamples, &BiquadChannel::splat);
}

#if defined(__SSE2__)
// Two channels in the lanes of a pair of doubles.
struct BiquadChannelPair
{
    float* left;
    float* right;

    __m128d load(int i) const noexcept
    {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
    }
    void store(int i, __m128d values) const noexcept
    {
        const __m128 narrowed = _mm_cvtpd_ps(values);
        _mm_store_ss(left + i, narrowed);
        _mm_store_ss(right + i, _mm_shuffle_ps(narrowed, narrowed, 1));
    }
    static __m128d splat(double value) noexcept { return _mm_set1_pd(value); }
};
#endif

// processBiquad on two channels side by side, each with its own state: exactly the results of
// each alone. The two channels share one vector for every operation of a step.
inline void processBiquadPair(const BiquadCoefficients& c, BiquadState& leftState, BiquadState& rightState,
                              float* left, float* right, int numSamples) noexcept
{
#if defined(__SSE2__)
    __m128d s1 = _mm_setr_pd(leftState.s1, rightState.s1);
    __m128d s2 = _mm_setr_pd(leftState.s2, rightState.s2);
    runBiquadSection<__m128d>(c, s1, s2, BiquadChannelPair { left, right }, numSamples, &BiquadChannelPair::splat);
    alignas(16) double lanes[2][2];
    _mm_store_pd(lanes[0], s1);
    _mm_store_pd(lanes[1], s2);
    leftState = { lanes[0][0], lanes[1][0] };
    rightState = { lanes[0][1], lanes[1][1] };
#else
    processBiquad(c, leftState, left, numSamples);
    processBiquad(c, rightState, right, numSamples);
#endif
}

// Coefficients of a state-variable filter for one cutoff and resonance.
struct StateVariableCoefficients
{
    float g { 0.0f }, r2 { 1.0f }, h { 1.0f };

    static StateVariableCoefficients make(double sampleRate, float cutoffHz, float resonance) noexcept
    {
        StateVariableCoefficients made;
        made.g = static_cast<float>(std::tan(3.141592653589793238 * cutoffHz / sampleRate));
        made.r2 = static_cast<float>(1.0 / resonance);
        made.h = static_cast<float>(1.0 / (1.0 + made.r2 * made.g + made.g * made.g));
        return made;
    }
};

struct StateVariableState
{
    float s1 { 0.0f }, s2 { 0.0f };

    bool isBelow(float level) const noexcept { return std::fabs(s1) < level && std::fabs(s2) < level; }
};

// The three outputs of one state-variable step; the state moves on.
struct StateVariableOutputs
{
    float lowPass, bandPass, highPass;
};

inline StateVariableOutputs stepStateVariable(const StateVariableCoefficients& c, float& s1, float& s2,
                                              float input) noexcept
{
    const float highPass = c.h * (input - s1 * (c.g + c.r2) - s2);
    const float bandPass = highPass * c.g + s1;
    s1 = highPass * c.g + bandPass;
    const float lowPass = bandPass * c.g + s2;
    s2 = bandPass * c.g + lowPass;
    return { lowPass, bandPass, highPass };
}

enum class StateVariableOutput
{
    lowPass,
    bandPass,
    highPass
};

template <StateVariableOutput output>
inline void processStateVariable(const StateVariableCoefficients& c, StateVariableState& state, float* samples,
                                 int numSamples) noexcept
{
    float s1 = state.s1, s2 = state.s2;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = stepStateVariable(c, s1, s2, samples[i]);
        if constexpr (output == StateVariableOutput::lowPass)
            samples[i] = y.lowPass;
        else if constexpr (output == StateVariableOutput::bandPass)
            samples[i] = y.bandPass;
        else
            samples[i] = y.highPass;
    }
    state = { s1, s2 };
}

#if defined(__SSE2__)
// Four state-variable filters side by side, one in each lane of a vector, each with its own
// coefficients and state: the steps of stepStateVariable, lane for lane.
class StateVariableLanes
{
public:
    StateVariableLanes(const std::array<const StateVariableCoefficients*, 4>& coefficients,
                       const std::array<StateVariableState*, 4>& laneStates) noexcept
        : states(laneStates)
    {
        const auto lanes = [](auto field) { return _mm_setr_ps(field(0), field(1), field(2), field(3)); };
        g = lanes([&](int lane) { return coefficients[static_cast<std::size_t>(lane)]->g; });
        r2 = lanes([&](int lane) { return coefficients[static_cast<std::size_t>(lane)]->r2; });
        h = lanes([&](int lane) { return coefficients[static_cast<std::size_t>(lane)]->h; });
        gPlusR2 = _mm_add_ps(g, r2);
        s1 = lanes([&](int lane) { return states[static_cast<std::size_t>(lane)]->s1; });
        s2 = lanes([&](int lane) { return states[static_cast<std::size_t>(lane)]->s2; });
    }

    struct Outputs
    {
        __m128 lowPass, bandPass, highPass;
    };

    Outputs step(__m128 input) noexcept
    {
        const __m128 highPass = _mm_mul_ps(h, _mm_sub_ps(_mm_sub_ps(input, _mm_mul_ps(s1, gPlusR2)), s2));
        const __m128 bandPass = _mm_add_ps(_mm_mul_ps(highPass, g), s1);
        s1 = _mm_add_ps(_mm_mul_ps(highPass, g), bandPass);
        const __m128 lowPass = _mm_add_ps(_mm_mul_ps(bandPass, g), s2);
        s2 = _mm_add_ps(_mm_mul_ps(bandPass, g), lowPass);
        return { lowPass, bandPass, highPass };
    }

    // Writes the state back to the lanes' filters, the first `count` of them.
    void storeStates(int count) const noexcept
    {
        alignas(16) float firsts[4], seconds[4];
        _mm_store_ps(firsts, s1);
        _mm_store_ps(seconds, s2);
        for (int lane = 0; lane < count; ++lane)
            *states[static_cast<std::size_t>(lane)] = { firsts[lane], seconds[lane] };
    }

private:
    std::array<StateVariableState*, 4> states;
    __m128 g, r2, h, gPlusR2, s1, s2;
};

// Two channels' samples as the two lower lanes of a vector, and back.
inline __m128 loadChannelPair(const float* left, const float* right, int i) noexcept
{
    return _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
}

inline void storeChannelPair(float* left, float* right, int i, __m128 values) noexcept
{
    _mm_store_ss(left + i, values);
    _mm_store_ss(right + i, _mm_shuffle_ps(values, values, 1));
}
#endif

// processStateVariable on two channels side by side, each with its own state: exactly the
// results of each alone.
template <StateVariableOutput output>
inline void processStateVariablePair(const StateVariableCoefficients& c, StateVariableState& leftState,
                                     StateVariableState& rightState, float* left, float* right, int numSamples) noexcept
{
#if defined(__SSE2__)
    // The upper two lanes repeat the lower ones and are never stored.
    StateVariableState spare[2] = { leftState, rightState };
    StateVariableLanes lanes({ &c, &c, &c, &c }, { &leftState, &rightState, &spare[0], &spare[1] });
    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = lanes.step(loadChannelPair(left, right, i));
        if constexpr (output == StateVariableOutput::lowPass)
            storeChannelPair(left, right, i, y.lowPass);
        else if constexpr (output == StateVariableOutput::bandPass)
            storeChannelPair(left, right, i, y.bandPass);
        else
            storeChannelPair(left, right, i, y.highPass);
    }
    lanes.storeStates(2);
#else
    processStateVariable<output>(c, leftState, left, numSamples);
    processStateVariable<output>(c, rightState, right, numSamples);
#endif
}

} // namespace nolk::audio::kvist
