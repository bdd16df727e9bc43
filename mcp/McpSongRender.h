#pragma once

// The song render tools' work: a master file of the whole mix or one stem of chosen pads and
// audio tracks, rendered offline by the session into a temporary float WAV and converted into
// "<library>/Renders". Never changes the project. Message thread; throws ToolError.
#include "mcp/McpRenderOptions.h"
#include "runtime/TimelineExportRenderRequest.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{

class McpSongRender
{
public:
    // The conversion of the temporary render into the destination file (writeRenderedFile's
    // arguments without the encoder).
    using FileWriter = std::function<bool(const juce::File& source, const juce::File& destination,
                                          const juce::String& fileType, double sampleRate, int bitDepth,
                                          int mp3BitRateKbps, juce::String& errorMessage)>;

    McpSongRender(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine, FileWriter writer);

    McpRenderOptions options(const juce::var& arguments, const juce::File& defaultDestination) const;
    // A request over the loop ("loop") or the whole song with its effect tail (anything else).
    runtime::TimelineExportRenderRequest requestForRange(const juce::String& range) const;

    juce::var renderMaster(const juce::var& arguments) const;
    juce::var renderStem(const juce::var& arguments) const;

private:
    juce::String baseName(const juce::var& arguments) const;
    juce::File rendersFolder() const;
    runtime::TimelineExportRenderRequest baseRequest(const McpRenderOptions& options) const;
    // Renders the request and writes it into the folder as prefix + extension; the file object
    // (with the stem's name unless that is empty).
    juce::var renderToFile(const runtime::TimelineExportRenderRequest& request, const McpRenderOptions& options,
                           const juce::String& prefix, const juce::String& stemName, const char* renderFailed,
                           const char* writeFailed) const;
    juce::var result(const char* type, const McpRenderOptions& options,
                     const runtime::TimelineExportRenderRequest& request, juce::var file) const;

    const runtime::ProjectSession& session;
    const audio::PadAuditionEngine& engine;
    FileWriter writer;
};

} // namespace nolk::mcp
