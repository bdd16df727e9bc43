#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace nolk::audio
{

// The frames a render-ahead worker has rendered and the device callback has not played yet.
// One writer (the worker) and one reader (the callback); only the reader discards. Sized
// only while neither runs; reading and writing then never allocate.
class RenderAheadFifo
{
public:
    static constexpr int capacity = 32768; // one frame stays unused: 32767 usable

    // Every channel gets capacity frames of silence; 0 channels empties the storage.
    void prepare(int numChannels);
    // Forgets every frame; only while neither side runs.
    void reset() noexcept;

    int channels() const noexcept { return static_cast<int>(channelData.size()); }
    int readyFrames() const noexcept { return fifo.getNumReady(); }
    int freeFrames() const noexcept { return fifo.getFreeSpace(); }

    // Reader. False, touching nothing, unless numSamples frames are ready for every output
    // channel. The first fadeInSamples frames (those still to fade) rise from silence; what
    // is used of the fade is taken off it.
    bool read(juce::AudioBuffer<float>& output, int numSamples, int& fadeInSamples) noexcept;
    // Reader: drops every ready frame.
    void discardReady() noexcept;

    // Writer: numSamples frames of the first numChannels channels of source. False, writing
    // nothing, when they do not fit.
    bool write(const juce::AudioBuffer<float>& source, int numChannels, int numSamples) noexcept;

private:
    juce::AbstractFifo fifo { capacity };
    juce::AudioBuffer<float> storage;
    // Taken once when prepared: the buffer's own accessors write its "is clear" flag, which
    // both threads would then share without synchronisation.
    std::vector<float*> channelData;
};

} // namespace nolk::audio
