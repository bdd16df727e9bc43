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
// of a 40 Hz shelf; in double the output is exact to within its own rounding to float. Within
// a block one step's s1 is folded into the next output,
//     y[n] = (b0 x[n] + (b1 x[n-1] + s2[n-2])) - a1 y[n-1],   s2[n-1] = b2 x[n-1] - a2 y[n-1],
// so that the chain from one output to the next is one product and one difference.
inline void processBiquad(const BiquadCoefficients& c, BiquadState& state, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    double previousInput = samples[0];
    double previousOutput = b0 * previousInput + state.s1;
    double s2 = state.s2; // two steps back
    samples[0] = static_cast<float>(previousOutput);
    for (int i = 1; i < numSamples; ++i)
    {
        const double input = samples[i];
        const double output = (b0 * input + (b1 * previousInput + s2)) - a1 * previousOutput;
        s2 = b2 * previousInput - a2 * previousOutput;
        samples[i] = static_cast<float>(output);
        previousInput = input;
        previousOutput = output;
    }
    state = { b1 * previousInput - a1 * previousOutput + s2, b2 * previousInput - a2 * previousOutput };
}

// processBiquad on two channels side by side, each with its own state: exactly the results of
// each alone. The two channels share one vector for every operation of a step.
inline void processBiquadPair(const BiquadCoefficients& c, BiquadState& leftState, BiquadState& rightState,
                              float* left, float* right, int numSamples) noexcept
{
#if defined(__SSE2__)
    if (numSamples <= 0)
        return;
    const __m128d b0 = _mm_set1_pd(c.b0), b1 = _mm_set1_pd(c.b1), b2 = _mm_set1_pd(c.b2);
    const __m128d a1 = _mm_set1_pd(c.a1), a2 = _mm_set1_pd(c.a2);
    const auto load = [left, right](int i) {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
    };
    const auto store = [left, right](int i, __m128d values) {
        const __m128 narrowed = _mm_cvtpd_ps(values);
        _mm_store_ss(left + i, narrowed);
        _mm_store_ss(right + i, _mm_shuffle_ps(narrowed, narrowed, 1));
    };
    __m128d previousInput = load(0);
    __m128d previousOutput = _mm_add_pd(_mm_mul_pd(b0, previousInput), _mm_setr_pd(leftState.s1, rightState.s1));
    __m128d s2 = _mm_setr_pd(leftState.s2, rightState.s2);
    store(0, previousOutput);
    for (int i = 1; i < numSamples; ++i)
    {
        const __m128d input = load(i);
        const __m128d output = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b0, input), _mm_add_pd(_mm_mul_pd(b1, previousInput), s2)),
                                          _mm_mul_pd(a1, previousOutput));
        s2 = _mm_sub_pd(_mm_mul_pd(b2, previousInput), _mm_mul_pd(a2, previousOutput));
        store(i, output);
        previousInput = input;
        previousOutput = output;
    }
    const __m128d s1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, previousInput), _mm_mul_pd(a1, previousOutput)), s2);
    s2 = _mm_sub_pd(_mm_mul_pd(b2, previousInput), _mm_mul_pd(a2, previousOutput));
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

} // namespace nolk::audio::kvist
