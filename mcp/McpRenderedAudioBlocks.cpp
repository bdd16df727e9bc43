/*
 * Reads rendered audio through one buffer, sized at construction and refilled by each read, so
 * samples must be used or copied before the next block.
 */
#include "mcp/McpRenderedAudioBlocks.h"

#include "mcp/ToolError.h"

#include <algorithm>
#include <cmath>

namespace nolk::mcp
{

double levelDbFloored(double linear)
{
    // NaN fails the comparison and so also gives -120.
    return linear > 0.0 ? std::max(-120.0, 20.0 * std::log10(linear)) : -120.0;
}

RenderedAudioBlocks::RenderedAudioBlocks(std::unique_ptr<juce::AudioFormatReader> openedReader, double blockSeconds,
                                         int minBlock, int maxBlock, const char* openError)
    : reader(std::move(openedReader))
{
    // The negated comparison also refuses a NaN rate.
    if (reader == nullptr || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0))
        throw ToolError(openError);

    blockSize = static_cast<int>(std::clamp<long long>(std::llround(blockSeconds * reader->sampleRate), minBlock, maxBlock));
    const int channelCount = reader->numChannels == 0 ? 1 : static_cast<int>(std::min<unsigned int>(reader->numChannels, 2));
    block.setSize(channelCount, blockSize);
}

void RenderedAudioBlocks::readBlock(std::int64_t position, int frames, const char* readError)
{
    // The last block may fill only the start of the buffer; clearing keeps older samples out of
    // the rest.
    block.clear();
    if (! reader->read(&block, 0, frames, position, true, block.getNumChannels() > 1))
        throw ToolError(readError);
}

} // namespace nolk::mcp
