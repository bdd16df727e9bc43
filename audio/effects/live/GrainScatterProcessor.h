#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace nolk::audio::live
{

// GRAIN SCATTER: replays short Hann-windowed grains of the recent input, measured back from
// the moment the effect was engaged. SIZE sets the grain length (15 ms to 350 ms); SCATTER
// spreads the starts back through the memory, reverses some grains and varies their gains.
class GrainScatterProcessor
{
public:
    static constexpr int grainCount = 16;

    // Sizes the capture memory (1.2 s) and clears it. Not on the audio thread.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    // Back to the idle state, leaving the memory as it is.
    void fastReset() noexcept;

    // The rack feeds the memory with the slot's input before every render, also while the slot
    // fades toward this effect.
    void captureInput(const juce::AudioBuffer<float>& input, int numChannels, int numSamples) noexcept;
    // X is SIZE, Y SCATTER. The first call after a reset fixes the anchor.
    void setControls(float x, float y) noexcept;
    void render(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    int activeGrainCount() const noexcept;
    // The length of the grain that started last, 0 before the first.
    int newestGrainLength() const noexcept { return newestGrain >= 0 ? grains[static_cast<std::size_t>(newestGrain)].length : 0; }
    int samplesUntilNextGrain() const noexcept { return spawnCountdown; }
    bool isReady() const noexcept { return ready; }

private:
    struct Grain
    {
        bool active { false };
        double position { 0.0 };
        double increment { 1.0 };
        int length { 1 };
        int age { 0 };
        float gain { 1.0f };
    };

    void spawnGrain(int memoryLength) noexcept;
    float nextRandom() noexcept;

    std::array<Grain, grainCount> grains {};
    juce::AudioBuffer<float> capture;
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    std::int64_t writePosition { 0 };
    std::int64_t anchorPosition { 0 };
    int fillCount { 0 };
    bool ready { false };
    int spawnCountdown { 0 };
    int minGrainLength { 64 };
    int maxGrainLength { 1024 };
    float sizeTarget { 0.5f };
    float size { 0.5f };
    float scatterTarget { 0.0f };
    float scatter { 0.0f };
    float wetMix { 0.0f };
    float fadeSamples { 661.0f };
    bool engaged { false };
    std::uint32_t randomState { 0x12345678u };
    int newestGrain { -1 };
};

} // namespace nolk::audio::live
