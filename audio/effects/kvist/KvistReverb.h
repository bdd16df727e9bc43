#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace nolk::audio::kvist
{

// The insert reverb: eight parallel comb filters with damped feedback and four all-passes in
// series per channel, the second channel's lines slightly longer for width, with the
// framework reverb's tunings, gains and 10 ms linear parameter ramps. Processed a block at a
// time: each line is read and written through a pointer that advances without any wrapping
// arithmetic between its ends, and the ramps only run while a parameter moves.
//
// Once its input has been silent and every line has decayed below -180 dBFS, the lines are
// cleared: from then on silence in is silence out with no state change, so the owner may
// skip blocks of silence (`isRungOut`) with exactly the output it would get by running them.
// `setSampleRate` allocates; nothing else does.
class KvistReverb
{
public:
    struct Parameters
    {
        float roomSize { 0.5f };
        float damping { 0.5f };
        float wetLevel { 0.33f };
        float dryLevel { 0.4f };
        float width { 1.0f };
    };

    static constexpr int combCount = 8;
    static constexpr int allPassCount = 4;
    // Every line below this magnitude counts as rung out.
    static constexpr float ringOutLevel = 1.0e-9f;

    // Sizes the lines for the rate (at least 1000 Hz), clears them and sets the ramps' length.
    void setSampleRate(double sampleRate);
    // Parameters set before `setSampleRate` are taken at once; later ones ramp.
    void setParameters(const Parameters& parameters) noexcept;
    // Clears every line.
    void reset() noexcept;

    void processStereo(float* left, float* right, int numSamples) noexcept;
    void processMono(float* samples, int numSamples) noexcept;
    // Whether the last block processed had a sample that is not finite (or a sum of the two
    // channels that overflowed): the lines and the output then hold it.
    bool lastBlockHadNonFiniteInput() const noexcept { return nonFiniteInput; }

    // Every line is clear and no ramp runs: a silent block would come out silent and change nothing.
    bool isRungOut() const noexcept { return rungOut && ! isRamping(); }
    bool isPrepared() const noexcept { return ! memory.empty(); }
    std::size_t allocatedSamples() const noexcept { return memory.size(); }

private:
    struct Line
    {
        float* data { nullptr };
        std::int32_t size { 0 };
        std::int32_t index { 0 };
    };

    struct Ramp
    {
        float current { 0.0f };
        float target { 0.0f };
        float step { 0.0f };
        std::int32_t countdown { 0 };

        void setTarget(float value, std::int32_t steps) noexcept;
        void jumpTo(float value) noexcept { current = target = value; countdown = 0; }
        float next() noexcept;
    };

    struct Channel
    {
        std::array<Line, combCount> combs {};
        std::array<float, combCount> combLast {};
        std::array<Line, allPassCount> allPasses {};
    };

    // Runs the combs of one or two channels over a piece, writing the sum of each channel's
    // outputs to its wet signal.
    void runCombs(Channel* const* pair, int channelCount, const float* input, float* const* wet, int numSamples,
                  const float* dampingValues, const float* feedbackValues) noexcept;
    // Runs one channel's all-passes in series over its wet signal.
    void runAllPasses(Channel& channel, float* wet, int numSamples) noexcept;
    bool isRamping() const noexcept;
    void noteInput(bool silent) noexcept;

    std::vector<float> memory;
    std::array<Channel, 2> channels {};
    Ramp damping, feedback, dryGain, wetGain1, wetGain2;
    std::int32_t rampSteps { 0 };
    bool rungOut { true };
    bool nonFiniteInput { false };
};

} // namespace nolk::audio::kvist
