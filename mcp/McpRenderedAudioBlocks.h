#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace nolk::mcp
{

// 20 x log10 of a linear level, floored at -120 dB (also for levels of 0 or less).
double levelDbFloored(double linear);

// A rendered file streamed in short blocks of at most two channels through one buffer. Throws
// ToolError(openError) when there is no reader (the file could not be opened) or the file has no
// frames or no rate.
class RenderedAudioBlocks
{
public:
    // The block is llround(blockSeconds x rate) frames, kept within minBlock..maxBlock.
    RenderedAudioBlocks(std::unique_ptr<juce::AudioFormatReader> openedReader, double blockSeconds, int minBlock,
                        int maxBlock, const char* openError);

    std::int64_t length() const noexcept { return reader->lengthInSamples; }
    double sampleRate() const noexcept { return reader->sampleRate; }
    int channels() const noexcept { return block.getNumChannels(); }
    int blockFrames() const noexcept { return blockSize; }

    // Calls visit(position, block, frames) for each block in order; a failed read throws
    // ToolError(readError).
    template <typename Visit>
    void forEachBlock(const char* readError, Visit&& visit)
    {
        for (std::int64_t position = 0; position < length(); position += blockSize)
        {
            const auto frames = static_cast<int>(std::min<std::int64_t>(length() - position, blockSize));
            readBlock(position, frames, readError);
            visit(position, static_cast<const juce::AudioBuffer<float>&>(block), frames);
        }
    }

private:
    void readBlock(std::int64_t position, int frames, const char* readError);

    std::unique_ptr<juce::AudioFormatReader> reader;
    int blockSize { 0 };
    juce::AudioBuffer<float> block;
};

} // namespace nolk::mcp
