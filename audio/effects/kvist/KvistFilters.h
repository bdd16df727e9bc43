#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The insert effects' filters as inline block loops whose state stays in registers for the
// whole block: a second-order section and a topology-preserving state-variable filter. The
// state-variable filter gives the same results as the framework's filter of that form, sample
// for sample; the section is that of the framework worked in double precision, two samples at
// a time.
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

// The last inputs and outputs of a section, in double precision.
struct BiquadHistory
{
    double x1, x2;     // the last input and the one before
    double y1, y2, y3; // the last three outputs, the last first
    double f1;         // the feed-forward sum of the last input (see runBiquadSection)
    double s1, s2;     // the transposed direct form's state while the section restarts, else 0
};

// The state between blocks: the history, where the samples stand in their pairs (counted from
// the last reset, whatever the blocks) and how many steps of a restart after a change of
// coefficients are left.
struct BiquadState
{
    // Below this, nothing the poles can still ring up from the history reaches a float: a
    // history cleared there gives exactly the samples it would have given.
    static constexpr double inaudibleLevel = 1.0e-60;

    BiquadHistory history { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    bool secondOfPair { false };
    int restartSteps { 0 };

    // A history holding a NaN is neither.
    bool isInaudible() const noexcept { return holdsOnlyBelow(inaudibleLevel); }
    bool isClear() const noexcept
    {
        const auto& h = history;
        return h.x1 == 0.0 && h.x2 == 0.0 && h.y1 == 0.0 && h.y2 == 0.0 && h.y3 == 0.0 && h.f1 == 0.0 && h.s1 == 0.0
               && h.s2 == 0.0;
    }
    bool isFinite() const noexcept { return holdsOnlyBelow(std::numeric_limits<double>::infinity()); }
    // Silence from here on: the history cleared, the count of samples kept.
    void clear() noexcept { history = {}; }

    // The coefficients change from `before`: the next two samples continue the framework's
    // transposed direct form from the state it would have (the state of the section's output
    // so far, under the coefficients it was made with), as its filter does when its
    // coefficients change; the pairs start again after them.
    void restartAfter(const BiquadCoefficients& before) noexcept
    {
        auto& h = history;
        if (restartSteps == 0)
        {
            h.s1 = (before.b1 * h.x1 - before.a1 * h.y1) + (before.b2 * h.x2 - before.a2 * h.y2);
            h.s2 = before.b2 * h.x1 - before.a2 * h.y1;
        }
        restartSteps = 2;
    }

    // numSamples of silence go by without being run (the history is clear).
    void skip(int numSamples) noexcept
    {
        const int restarting = std::min(restartSteps, numSamples);
        if (restarting > 0)
        {
            restartSteps -= restarting;
            secondOfPair = false;
        }
        if (restartSteps == 0)
            history.s1 = history.s2 = 0.0;
        secondOfPair = secondOfPair != (((numSamples - restarting) & 1) != 0);
    }

private:
    // Every value of the history below the level in magnitude (a NaN never is).
    bool holdsOnlyBelow(double level) const noexcept
    {
        const auto& h = history;
        for (const double value : { h.x1, h.x2, h.y1, h.y2, h.y3, h.f1, h.s1, h.s2 })
            if (! (std::fabs(value) < level))
                return false;
        return true;
    }
};

// The section worked in double precision: in single precision the rounding, fed back through
// poles close to 1, strays by up to 4e-4 from the exact output of a 40 Hz shelf; in double the
// output is exact to within its own rounding to float. The outputs go two at a time, each pair
// from the two outputs before it, with f[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2]:
//     y[n]   = (f[n] - a2 y[n-2]) - a1 y[n-1]
//     y[n+1] = ((f[n+1] - a1 f[n]) + a1 a2 y[n-2]) + (a1 a1 - a2) y[n-1]
// so that the chain of dependent steps is one product and two sums a pair. Which of the two a
// sample takes is counted from the last reset or restart, not from the block's start, so that
// the output is the same whatever the blocks; a block that starts on the second of a pair takes
// it from the history. V is double for one channel or a pair of doubles for two, History the
// history of its lanes; both take the same operations, lane for lane.
template <typename V, typename History, typename Samples>
inline void runBiquadSection(const BiquadCoefficients& c, History& history, bool& secondOfPair, int& restartSteps,
                             const Samples& io, int numSamples, V (*splat)(double)) noexcept
{
    if (numSamples <= 0)
        return;
    const V b0 = splat(c.b0), b1 = splat(c.b1), b2 = splat(c.b2), a1 = splat(c.a1), a2 = splat(c.a2);
    const V sameSign = splat(static_cast<double>(c.a1) * c.a2);
    const V crossed = splat(static_cast<double>(c.a1) * c.a1 - c.a2);
    History h = history;
    const auto feedForward = [&](V x) { return b0 * x + b1 * h.x1 + b2 * h.x2; };
    const auto moveOn = [&](V x, V f, V y) { h = { x, h.x1, y, h.y1, h.y2, f, h.s1, h.s2 }; };
    const auto restart = [&](int i) {
        const V x = io.load(i);
        const V y = b0 * x + h.s1;
        h.s1 = b1 * x - a1 * y + h.s2;
        h.s2 = b2 * x - a2 * y;
        io.store(i, y);
        moveOn(x, feedForward(x), y);
    };
    const auto first = [&](int i) {
        const V x = io.load(i);
        const V f = feedForward(x);
        const V y = (f - a2 * h.y2) - a1 * h.y1;
        io.store(i, y);
        moveOn(x, f, y);
    };
    // The pair's first output is y1 by now, so the two before the pair are y2 and y3.
    const auto second = [&](int i) {
        const V x = io.load(i);
        const V f = feedForward(x);
        const V y = ((f - a1 * h.f1) + sameSign * h.y3) + crossed * h.y2;
        io.store(i, y);
        moveOn(x, f, y);
    };
    int n = 0;
    for (; restartSteps > 0 && n < numSamples; --restartSteps)
    {
        restart(n++);
        secondOfPair = false;
    }
    if (restartSteps == 0)
        h.s1 = h.s2 = splat(0.0); // of no more use, and not to keep the section from ringing out
    if (secondOfPair && n < numSamples)
        second(n++);
    for (; n + 1 < numSamples; n += 2)
    {
        first(n);
        second(n + 1);
    }
    secondOfPair = n < numSamples;
    if (secondOfPair)
        first(n);
    history = h;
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
    runBiquadSection<double>(c, state.history, state.secondOfPair, state.restartSteps, BiquadChannel { samples },
                             numSamples, &BiquadChannel::splat);
}

#if defined(__SSE2__)
// Two channels in the lanes of a pair of doubles, and their history.
struct BiquadPairHistory
{
    __m128d x1, x2, y1, y2, y3, f1, s1, s2;
};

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
// each alone. The two channels share one vector for every operation of a step, and the left's
// count of samples and restart (they always run together).
inline void processBiquadPair(const BiquadCoefficients& c, BiquadState& leftState, BiquadState& rightState,
                              float* left, float* right, int numSamples) noexcept
{
#if defined(__SSE2__)
    const auto& l = leftState.history;
    const auto& r = rightState.history;
    BiquadPairHistory h { _mm_setr_pd(l.x1, r.x1), _mm_setr_pd(l.x2, r.x2), _mm_setr_pd(l.y1, r.y1),
                          _mm_setr_pd(l.y2, r.y2), _mm_setr_pd(l.y3, r.y3), _mm_setr_pd(l.f1, r.f1),
                          _mm_setr_pd(l.s1, r.s1), _mm_setr_pd(l.s2, r.s2) };
    bool secondOfPair = leftState.secondOfPair;
    int restartSteps = leftState.restartSteps;
    runBiquadSection<__m128d>(c, h, secondOfPair, restartSteps, BiquadChannelPair { left, right }, numSamples,
                              &BiquadChannelPair::splat);
    alignas(16) double lanes[8][2];
    const __m128d* fields[8] = { &h.x1, &h.x2, &h.y1, &h.y2, &h.y3, &h.f1, &h.s1, &h.s2 };
    for (std::size_t field = 0; field < 8; ++field)
        _mm_store_pd(lanes[field], *fields[field]);
    for (std::size_t lane = 0; lane < 2; ++lane)
    {
        auto& state = lane == 0 ? leftState : rightState;
        state.history = { lanes[0][lane], lanes[1][lane], lanes[2][lane], lanes[3][lane],
                          lanes[4][lane], lanes[5][lane], lanes[6][lane], lanes[7][lane] };
        state.secondOfPair = secondOfPair;
        state.restartSteps = restartSteps;
    }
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
