#pragma once

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The insert effects' filters as inline block loops whose state stays in registers for the
// whole block: a second-order section in transposed direct form II and a topology-preserving
// state-variable filter. Each gives the same results as the framework's filter of that form,
// sample for sample.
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

struct BiquadState
{
    float s1 { 0.0f }, s2 { 0.0f };

    bool isBelow(float level) const noexcept { return std::fabs(s1) < level && std::fabs(s2) < level; }
};

inline void processBiquad(const BiquadCoefficients& c, BiquadState& state, float* samples, int numSamples) noexcept
{
    float s1 = state.s1, s2 = state.s2;
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i];
        const float output = c.b0 * input + s1;
        s1 = c.b1 * input - c.a1 * output + s2;
        s2 = c.b2 * input - c.a2 * output;
        samples[i] = output;
    }
    state = { s1, s2 };
}

// processBiquad on two channels side by side, each with its own state: exactly the same
// results. The two channels share one vector for every operation of a step, and their chains
// of dependent steps overlap.
inline void processBiquadPair(const BiquadCoefficients& c, BiquadState& leftState, BiquadState& rightState,
                              float* left, float* right, int numSamples) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 b0 = _mm_set1_ps(c.b0), b1 = _mm_set1_ps(c.b1), b2 = _mm_set1_ps(c.b2);
    const __m128 a1 = _mm_set1_ps(c.a1), a2 = _mm_set1_ps(c.a2);
    __m128 s1 = _mm_unpacklo_ps(_mm_set_ss(leftState.s1), _mm_set_ss(rightState.s1));
    __m128 s2 = _mm_unpacklo_ps(_mm_set_ss(leftState.s2), _mm_set_ss(rightState.s2));
    for (; i < numSamples; ++i)
    {
        const __m128 input = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
        const __m128 output = _mm_add_ps(_mm_mul_ps(b0, input), s1);
        s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, input), _mm_mul_ps(a1, output)), s2);
        s2 = _mm_sub_ps(_mm_mul_ps(b2, input), _mm_mul_ps(a2, output));
        _mm_store_ss(left + i, output);
        _mm_store_ss(right + i, _mm_shuffle_ps(output, output, 1));
    }
    alignas(16) float lanes[2][4];
    _mm_store_ps(lanes[0], s1);
    _mm_store_ps(lanes[1], s2);
    leftState = { lanes[0][0], lanes[1][0] };
    rightState = { lanes[0][1], lanes[1][1] };
#endif
    float l1 = leftState.s1, l2 = leftState.s2, r1 = rightState.s1, r2 = rightState.s2;
    for (; i < numSamples; ++i)
    {
        const float leftInput = left[i];
        const float rightInput = right[i];
        const float leftOutput = c.b0 * leftInput + l1;
        const float rightOutput = c.b0 * rightInput + r1;
        l1 = c.b1 * leftInput - c.a1 * leftOutput + l2;
        r1 = c.b1 * rightInput - c.a1 * rightOutput + r2;
        l2 = c.b2 * leftInput - c.a2 * leftOutput;
        r2 = c.b2 * rightInput - c.a2 * rightOutput;
        left[i] = leftOutput;
        right[i] = rightOutput;
    }
    leftState = { l1, l2 };
    rightState = { r1, r2 };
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
