#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// The output options of a song render tool.
struct McpRenderOptions
{
    juce::String range;              // "loop" or "all"
    juce::String fileType;           // "wav" or "mp3"
    double sampleRate { 44100.0 };   // 44100 or 48000
    int bitDepth { 24 };             // 16, 24 or 32; WAV only
    int mp3BitRateKbps { 320 };      // 128, 192, 256 or 320; MP3 only
    juce::File destinationDirectory; // made when the first file is written into it
};

// Reads "range" (default "loop" while the song loop is on, else "all"), "fileType", "sampleRate",
// "bitDepth", "mp3BitRateKbps" (each checked whatever the file type) and "destinationDirectory"
// (an absolute path the file system can hold, not naming a file; default the given folder), in
// that order. Throws ToolError at the first bad argument; makes no folder.
McpRenderOptions readMcpRenderOptions(const juce::var& arguments, const juce::File& defaultDestination,
                                      bool songLoopEnabled);

} // namespace nolk::mcp
