#pragma once

// The song render tools' work: a master file of the whole mix or one stem of chosen pads and
// audio tracks, rendered offline by the session into a temporary float WAV and converted into
// "<library>/Renders". Never changes the project. Throws ToolError.
// Each render comes in two parts: `prepare...` runs on the message thread, checks the arguments
// and copies what the render reads; the stage it returns renders and converts on any thread,
// touching nothing of the session, and answers the result. Its stop request ends the render and
// the conversion between two blocks, with a ToolError, leaving neither the file nor folders it
// made.
#include "mcp/McpRenderOptions.h"
#include "mcp/ToolDefinition.h"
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
                                          int mp3BitRateKbps, juce::String& errorMessage,
                                          const std::function<bool()>& stopRequested)>;

    McpSongRender(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine, FileWriter writer);

    McpRenderOptions options(const juce::var& arguments, const juce::File& defaultDestination) const;
    // A request over the loop ("loop") or the whole song with its effect tail (anything else).
    runtime::TimelineExportRenderRequest requestForRange(const juce::String& range) const;

    ToolWorkerStage prepareMaster(const juce::var& arguments) const;
    ToolWorkerStage prepareStem(const juce::var& arguments) const;

    // Both parts on the calling thread.
    juce::var renderMaster(const juce::var& arguments) const { return runWithoutStop(prepareMaster(arguments)); }
    juce::var renderStem(const juce::var& arguments) const { return runWithoutStop(prepareStem(arguments)); }

private:
    juce::String baseName(const juce::var& arguments) const;
    juce::File rendersFolder() const;
    runtime::TimelineExportRenderRequest baseRequest(const McpRenderOptions& options) const;
    // The render job of the request, and the stage that renders it, writes it into the folder as
    // prefix + extension and answers the result of `type` with its file object (with the stem's
    // name unless that is empty).
    ToolWorkerStage renderStage(const char* type, const runtime::TimelineExportRenderRequest& request,
                                const McpRenderOptions& options, const juce::String& prefix,
                                const juce::String& stemName, const char* renderFailed, const char* writeFailed) const;

    const runtime::ProjectSession& session;
    const audio::PadAuditionEngine& engine;
    FileWriter writer;
};

} // namespace nolk::mcp
