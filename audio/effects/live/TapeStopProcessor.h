#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace nolk::audio::live
{

// TAPE STOP: the signal slows down like a stopping tape deck. The read head trails the write
// head by a growing lag while the speed falls toward a floor; the lag stops growing at the end
// of four seconds of memory.
class TapeStopProcessor
{
public:
    // Sizes the memory (4 s) and clears it. Not on the audio thread.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    // Back to the state before the first stop, leaving the memory as it is.
    void fastReset() noexcept;

    // X is TIME, Y DEPTH. The first call after a reset starts the stop.
    void setStopControls(float x, float y) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    double lagSamples() const noexcept { return lag; }
    float currentSpeed() const noexcept { return speed; }
    int memoryLength() const noexcept { return history.getNumSamples(); }

private:
    juce::AudioBuffer<float> history;
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    int writePosition { 0 };
    int fillCount { 0 };
    double lag { 0.0 };
    float speed { 1.0f };
    float floorSpeed { 0.5f };
    float slowdownRate { 0.001f };
    bool engaged { false };
};

} // namespace nolk::audio::live
