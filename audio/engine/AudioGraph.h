#pragma once

namespace nolk::audio
{

// The rate and largest block a processing graph was prepared for.
class AudioGraph
{
public:
    void prepare(double newSampleRate, int newMaximumBlockSize) noexcept;
    double sampleRate() const noexcept { return rate; }
    int maximumBlockSize() const noexcept { return blockSize; }

private:
    double rate { 0.0 };
    int blockSize { 0 };
};

} // namespace nolk::audio
