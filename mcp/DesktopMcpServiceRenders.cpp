// The service's song and stem renders to files.
#include "mcp/DesktopMcpService.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpRenderedFileConversion.h"
#include "mcp/McpSongRender.h"
#include "mcp/McpSongRenderSelection.h"

namespace nolk::desktop
{

// Builds a new McpSongRender on each call, so the members below share no render state through it;
// each one starts from the current session and engine.
mcp::McpSongRender DesktopMcpService::songRender() const
{
    // The callback captures this, so neither the returned object nor a copy of the callback may
    // outlive the service.
    return mcp::McpSongRender(session, engine,
                              [this](const juce::File& source, const juce::File& destination,
                                     const juce::String& fileType, double sampleRate, int bitDepth,
                                     int mp3BitRateKbps, juce::String& errorMessage,
                                     const std::function<bool()>& stopRequested) {
                                  return writeRenderedFileForMcp(source, destination, fileType, sampleRate, bitDepth,
                                                                 mp3BitRateKbps, errorMessage, stopRequested);
                              });
}

DesktopMcpService::McpRenderOptions DesktopMcpService::mcpRenderOptionsFromArgs(const juce::var& arguments,
                                                                                const juce::File& defaultDestination) const
{
    // The default destination comes from the caller, so master and stem renders can each supply
    // their own.
    return songRender().options(arguments, defaultDestination);
}

std::int64_t DesktopMcpService::songTimelineContentEndTick() const
{
    return mcp::songTimelineContentEndTick(engine.getSequencerArrangement());
}

runtime::TimelineExportRenderRequest DesktopMcpService::timelineExportRequestForRange(const juce::String& range) const
{
    return songRender().requestForRange(range);
}

// Adds to the caller's request in place and returns nothing; the clips come from the arrangement
// as it is at the time of the call.
void DesktopMcpService::addAllRenderableClips(runtime::TimelineExportRenderRequest& request) const
{
    mcp::addAllRenderableClips(engine.getSequencerArrangement(), request);
}

// Pads are chosen by global index and audio tracks by id. The two sets are separate parameters
// because the numbers belong to different ranges and could coincide.
void DesktopMcpService::addClipsForRenderStem(runtime::TimelineExportRenderRequest& request,
                                              const std::set<int>& globalPadIndices,
                                              const std::set<std::uint64_t>& audioTrackIds) const
{
    mcp::addClipsForRenderStem(engine.getSequencerArrangement(), request, globalPadIndices, audioTrackIds);
}

// The stage is returned after the temporary McpSongRender is gone, so it must not refer back into
// that object.
mcp::ToolWorkerStage DesktopMcpService::prepareSongMasterRender(const juce::var& arguments) const
{
    return songRender().prepareMaster(arguments);
}

mcp::ToolWorkerStage DesktopMcpService::prepareSongStemsRender(const juce::var& arguments) const
{
    return songRender().prepareStem(arguments);
}

// Takes the same arguments as prepareSongMasterRender but returns the result itself instead of a
// stage to be run.
juce::var DesktopMcpService::renderSongMasterFromArgs(const juce::var& arguments) const
{
    return songRender().renderMaster(arguments);
}

juce::var DesktopMcpService::renderSongStemsFromArgs(const juce::var& arguments) const
{
    return songRender().renderStem(arguments);
}

// The target of the callback set up in songRender, so renders started there write their files
// through this member. The error text comes back through errorMessage, and stopRequested is handed
// on so that the conversion can ask whether to stop.
bool DesktopMcpService::writeRenderedFileForMcp(const juce::File& source, const juce::File& destination,
                                                const juce::String& fileType, double sampleRate, int bitDepth,
                                                int mp3BitRateKbps, juce::String& errorMessage,
                                                const std::function<bool()>& stopRequested) const
{
    return mcp::writeRenderedFile(source, destination, fileType, sampleRate, bitDepth, mp3BitRateKbps, errorMessage,
                                  stopRequested);
}

} // namespace nolk::desktop
