// The rack's own effects that work along time: the DUB DELAY and SPACE FREEZE feedback lines,
// the TRANCE GATE on the beat grid and the PHASER's LFO. Delay reads are guarded by the count
// of samples written since the slot's last reset, as the lines are never cleared on the audio
// thread.

#include "audio/effects/live/LiveFxProcessor.h"
#include "audio/effects/live/LiveStepGrid.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

namespace
{
// Linear read of a line at a fractional position behind writePosition.
float readBehind(const float* line, int length, int writePosition, double delay) noexcept
{
    // Wraps a read that falls before the line's start: write position 10, delay 12.25 and length
    // 100 give -2.25, then 97.75, which blends samples 97 and 98 with weight 0.75 on the latter.
    double position = writePosition - delay;
    while (position < 0.0)
        position += length;
    const double whole = std::floor(position);
    // Adding length to a tiny negative position can round to length itself; the modulo turns that
    // into index 0.
    const int i0 = static_cast<int>(whole) % length;
    const int i1 = i0 + 1 < length ? i0 + 1 : 0;
    const auto t = static_cast<float>(position - whole);
    return line[i0] + (line[i1] - line[i0]) * t;
}

double beatsPerSampleOf(double bpm, double sampleRate) noexcept
{
    // At 120 BPM and 48000 Hz this is 1/24000 beat per sample. A tempo that is not above zero
    // falls back to 120.
    return (bpm > 0.0 ? bpm : 120.0) / 60.0 / sampleRate;
}
} // namespace

void LiveFxProcessor::applyDubDelay(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                    const SlotControlRamp& ramp, const LiveTransportInfo& info,
                                    RhythmicSyncState&) noexcept
{
    auto* made = dubDelayLines[slot].get();
    if (made == nullptr)
        return;
    auto& line = *made;
    auto& state = builtIn[slot];
    const int length = line.getNumSamples();
    // From 5 samples up, the cap of length - 3 used below leaves a delay of at least 2.
    if (length < 5)
        return;

    const float x = std::clamp(ramp.endX, 0.0f, 1.0f);
    // X picks one of five step lengths in beats. The step sets the synced delay time and also the
    // grid on which a new time may take over.
    const double step = x < 0.2f ? 0.125 : x < 0.4f ? 0.25 : x < 0.6f ? 0.5 : x < 0.8f ? 1.0 : 2.0;
    // The synced time is only stored here; the loop makes it the ramp's target at a step boundary.
    // At 120 BPM a half-beat step gives 0.25 s, and long steps at slow tempos stop at 1.2 s.
    // Without sync, X sets 0.035 to 1.2 s and the glide starts at once.
    if (info.synced)
        state.dubSyncedTime = static_cast<float>(std::clamp(60.0 / liveEffectTempo(info.bpm) * step, 0.01, 1.2));
    else
        state.dubTimeRamp.setTargetValue(0.035f + 1.165f * x);
    state.dubFeedbackRamp.setTargetValue(std::clamp(0.88f * ramp.endY, 0.0f, 0.88f));

    const int processed = std::min({ channels, work.getNumChannels(), 2 });
    float* const* data = work.getArrayOfWritePointers();
    float* const* memory = line.getArrayOfWritePointers();
    const double bps = beatsPerSampleOf(info.bpm, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        // A new synced time waits for the next step of the grid, then glides.
        if (info.synced && isStepBoundary(info.beatPosition, bps, step, i))
            state.dubTimeRamp.setTargetValue(state.dubSyncedTime);
        // Both ramps advance once per sample, outside the channel loop, so the channels share one
        // delay and one feedback value.
        const double time = state.dubTimeRamp.getNextValue();
        // The minimum of 1 matters because the current write position still holds an old sample.
        // At exactly 1, the read lands on the previous sample and gives the old one no weight.
        const double delay = std::max(std::min(time * sampleRate, static_cast<double>(length - 3)), 1.0);
        const float feedback = state.dubFeedbackRamp.getNextValue();
        // Until enough has been written, a read would reach audio from before the reset. The count
        // stops at length, which still exceeds the longest delay plus one, so even that delay
        // becomes readable.
        const bool filled = state.dubFillCount >= delay + 1.0;
        for (int c = 0; c < processed; ++c)
        {
            const float input = std::clamp(data[c][i], -4.0f, 4.0f);
            if (filled)
            {
                const float delayed = readBehind(memory[c], length, state.dubWritePosition, delay);
                // The read comes before the write at the same position. The tanh keeps stored
                // samples within -1 to 1, and feedback stays at or below 0.88, so echoes die away.
                memory[c][state.dubWritePosition] = std::tanh(input + feedback * delayed);
                data[c][i] = std::clamp(input + 0.72f * delayed, -2.0f, 2.0f);
            }
            else
            {
                // The line is fed even while nothing can be read from it; otherwise the first echo
                // would have no source.
                memory[c][state.dubWritePosition] = std::tanh(input);
                data[c][i] = std::clamp(input, -2.0f, 2.0f);
            }
        }
        state.dubWritePosition = (state.dubWritePosition + 1) % length;
        state.dubFillCount = std::min(state.dubFillCount + 1, length);
    }
}

void LiveFxProcessor::applySpaceFreeze(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                       const SlotControlRamp& ramp) noexcept
{
    auto* made = freezeLines[slot].get();
    if (made == nullptr)
        return;
    auto& line = *made;
    auto& state = builtIn[slot];
    const int length = line.getNumSamples();
    if (length < 5)
        return;

    // X sets the longer tap from 0.05 to 1.2 s, and Y the feedback from 0.55 to 0.965. Both only
    // set targets, so the size glides instead of jumping to another spot in the line.
    state.freezeSizeRamp.setTargetValue(std::clamp(0.05f + 1.15f * ramp.endX, 0.05f, 1.2f));
    state.freezeFeedbackRamp.setTargetValue(std::clamp(0.55f + 0.415f * ramp.endY, 0.55f, 0.965f));

    const int processed = std::min({ channels, work.getNumChannels(), 2 });
    float* const* data = work.getArrayOfWritePointers();
    float* const* memory = line.getArrayOfWritePointers();
    for (int i = 0; i < n; ++i)
    {
        const double size = state.freezeSizeRamp.getNextValue();
        // The minimum of 8 keeps the shorter tap, at 0.618 of the delay, about 4.9 samples back
        // and so clear of the write position.
        const double delay = std::max(std::min(size * sampleRate, static_cast<double>(length - 3)), 8.0);
        const float feedback = state.freezeFeedbackRamp.getNextValue();
        // Testing the longer tap is enough, as the shorter one reads more recent samples.
        const bool filled = state.freezeFillCount >= delay + 1.0;
        for (int c = 0; c < processed; ++c)
        {
            const float input = data[c][i];
            float& damping = state.freezeDamping[static_cast<std::size_t>(c)];
            float taps = 0.0f;
            if (filled)
                taps = 0.5f * (readBehind(memory[c], length, state.freezeWritePosition, delay)
                               + readBehind(memory[c], length, state.freezeWritePosition, 0.618 * delay));
            // A one-pole low-pass inside the loop: each pass round the line loses more of its
            // highs. It also runs while taps is 0, so its state is already settled when the taps
            // come in.
            damping += 0.18f * (taps - damping);
            // Averaging two taps cannot exceed the louder one, so with feedback below 1 the tail
            // decays, if slowly. Input enters at a quarter of its level, and the clamp bounds what
            // the line can hold.
            memory[c][state.freezeWritePosition] = std::clamp(damping * feedback + 0.25f * input, -1.2f, 1.2f);
            // The dry part has the same 0.45 in both cases, so its level does not jump when the
            // taps become readable.
            data[c][i] = filled ? 0.45f * input + 0.75f * taps : 0.45f * input;
        }
        state.freezeWritePosition = (state.freezeWritePosition + 1) % length;
        state.freezeFillCount = std::min(state.freezeFillCount + 1, length);
    }
}

void LiveFxProcessor::applyTranceGate(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                      const SlotControlRamp& ramp, const LiveTransportInfo& info,
                                      RhythmicSyncState& sync, bool active) noexcept
{
    auto& state = builtIn[slot];
    const double bps = liveEffectTempo(info.bpm) / 60.0 / sampleRate;
    constexpr std::array<double, 4> steps { 1.0, 0.5, 0.25, 0.125 };
    // X = 0.6 gives index 2, a quarter-beat step. X = 1 would give 4, past the table, hence the
    // clamp to 3.
    const int rateIndex = std::clamp(static_cast<int>(4.0f * std::clamp(ramp.endX, 0.0f, 1.0f)), 0, 3);
    const double step = steps[static_cast<std::size_t>(rateIndex)];
    // The open share of a step runs from 0.12 to 0.86, so each step keeps both an open and a
    // closed part.
    const double duty = 0.12 + 0.74 * std::clamp(ramp.endY, 0.0f, 1.0f);
    // Per-sample approach for a 6 ms time constant, about 0.0038 at 44100 Hz, which rounds the
    // gate's edges so that they do not click.
    const auto edge = static_cast<float>(1.0 - std::exp(-1.0 / std::max(0.006 * sampleRate, 1.0)));

    // Arming happens once per activation; the armed flag stops later chunks from restarting the
    // gate. On switching off, a running gate is first marked as stopping so its gain can fall, and
    // the state is cleared in a later inactive chunk.
    if (active && ! sync.armed)
        sync = { true, ! info.synced, false }; // a free gate starts at once, a synced one waits
    else if (! active)
    {
        if (sync.running)
            sync.stopping = true;
        else
            sync = {};
    }

    const int processed = std::min({ channels, work.getNumChannels(), 2 });
    float* const* data = work.getArrayOfWritePointers();
    // A synced gate takes its position from the transport in each chunk, so it cannot drift. A
    // free one continues from the phase stored at the end of the previous chunk.
    double position = info.synced ? info.beatPosition : state.gatePhase;
    for (int i = 0; i < n; ++i)
    {
        if (info.synced && sync.armed && ! sync.running && info.playing
            && isStepBoundary(info.beatPosition, bps, step, i))
        {
            sync.running = true;
            sync.stopping = false;
        }
        const bool open = sync.running && ! sync.stopping && (! info.synced || info.playing);
        // Fraction of the current step: position 1.3125 with a step of 0.25 is 5.25 steps, so
        // 0.25. At Y = 0.5 the duty is 0.49 and the gate is open there.
        const double phase = position / step - std::floor(position / step);
        const float target = open && phase < duty ? 1.0f : 0.0f;
        state.gateGain += edge * (target - state.gateGain);
        for (int c = 0; c < processed; ++c)
            data[c][i] *= state.gateGain;
        position += bps;
    }
    state.gatePhase = position;
    // Running is dropped only once the gain has nearly reached zero, about 55 ms after closing
    // from full.
    if (sync.stopping && state.gateGain <= 0.0001f)
    {
        sync.running = false;
        sync.stopping = false;
    }
}

void LiveFxProcessor::applyPhaser(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                  const SlotControlRamp& ramp) noexcept
{
    auto& state = builtIn[slot];
    state.phaserRateRamp.setTargetValue(ramp.endX < 0.0f ? 0.05f : 0.05f + 5.95f * std::min(ramp.endX, 1.0f));
    state.phaserFeedbackRamp.setTargetValue(std::clamp(0.72f * ramp.endY, 0.0f, 0.72f));

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double quarterTurn = juce::MathConstants<double>::halfPi;
    // With no channels the count is held at 0 and no pointers are fetched, yet the loop still
    // advances the ramps and the LFO.
    const int processed = std::max(std::min({ channels, work.getNumChannels(), 2 }), 0);
    float* const* data = processed > 0 ? work.getArrayOfWritePointers() : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float rate = state.phaserRateRamp.getNextValue();
        const float feedback = state.phaserFeedbackRamp.getNextValue();
        state.phaserPhase += twoPi * rate / sampleRate;
        // One subtraction is enough, as a rate of at most 6 Hz moves the phase by far less than a
        // turn per sample.
        if (state.phaserPhase >= twoPi)
            state.phaserPhase -= twoPi;

        for (int c = 0; c < processed; ++c)
        {
            // The second channel's LFO runs a quarter turn ahead, so the notches sweep at
            // different moments left and right.
            const auto lfo = static_cast<float>(std::sin(c == 0 ? state.phaserPhase : state.phaserPhase + quarterTurn));
            // The coefficient sweeps between 0.18 and 0.9. It must stay below 1 in size, or the
            // all-pass stages would not be stable.
            const float a = std::clamp(0.18f + 0.72f * (0.5f + 0.5f * lfo), 0.05f, 0.92f);
            const auto channel = static_cast<std::size_t>(c);
            const float input = data[c][i];
            float stage = input + feedback * state.phaserFeedback[channel];
            for (float& allPassState : state.phaserAllPass[channel])
            {
                // A first-order all-pass stage shifts phase but leaves level alone. The state
                // update needs both this stage's input and its output, so stage may be overwritten
                // only afterwards.
                const float y = allPassState - a * stage;
                allPassState = stage + a * y;
                stage = y;
            }
            state.phaserFeedback[channel] = stage;
            // The notches come from this sum, where the shifted signal opposes the input.
            data[c][i] = 0.55f * input + 0.45f * stage;
        }
    }
}

} // namespace nolk::audio::live
