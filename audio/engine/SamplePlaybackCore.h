#pragma once

namespace nolk::audio
{

// The rate sample playback was last reset for.
class SamplePlaybackCore
{
public:
    void reset(double newSampleRate) noexcept { rate = newSampleRate; }
    double sampleRate() const noexcept { return rate; }

private:
    double rate { 0.0 };
};

} // namespace nolk::audio
