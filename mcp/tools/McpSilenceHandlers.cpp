/*
 * Reads and bounds the arguments of the silence tools, then either analyses one clip or starts a
 * removal job. The analysis is answered directly by the service, while both removals answer with
 * the id of a job that goes on after the call returns. All three share one settings reader, so
 * their ranges and defaults stay the same.
 */
#include "mcp/tools/McpSilenceHandlers.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpToolArguments.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"

namespace nolk::mcp::handlers
{
namespace
{
using desktop::DesktopMcpService;

// The lower bound of 1 means the cast to unsigned can never wrap a negative number into a huge id.
std::uint64_t requireId(const juce::var& arguments, const juce::String& name)
{
    return static_cast<std::uint64_t>(requireInt(arguments, name, 1, largestToolId));
}

// The fallback is returned without a range check, so it must already lie within the bounds. A
// property that is present but null still goes through requireDouble.
double optionalDouble(const juce::var& arguments, const juce::String& name, double minimum, double maximum,
                      double fallback)
{
    return arguments.hasProperty(name) ? requireDouble(arguments, name, minimum, maximum) : fallback;
}

SilenceDetectionSettings readDetectionSettings(const juce::var& arguments)
{
    // The struct's own initial values serve as fallbacks, so a changed default there reaches every
    // silence tool.
    SilenceDetectionSettings settings;
    settings.thresholdDb = optionalDouble(arguments, "thresholdDb", -96.0, 0.0, settings.thresholdDb);
    settings.minSilenceMs = optionalDouble(arguments, "minSilenceMs", 20.0, 60000.0, settings.minSilenceMs);
    settings.paddingMs = optionalDouble(arguments, "paddingMs", 0.0, 5000.0, settings.paddingMs);
    return settings;
}
} // namespace

ToolHandler analyzeAudioClipSilence(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto audioClipId = requireId(arguments, "audioClipId");
        const auto settings = readDetectionSettings(arguments);
        const auto includeAudioSegments =
            arguments.hasProperty("includeAudioSegments") ? requireBool(arguments, "includeAudioSegments") : true;

        return service.analyzeAudioClipSilence(audioClipId, settings.thresholdDb, settings.minSilenceMs,
                                               settings.paddingMs, includeAudioSegments);
    };
}

ToolHandler removeSilenceFromAudioClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireId(arguments, "audioClipId");
        const auto settings = readDetectionSettings(arguments);

        return service.asyncJobStartedResult(startClipSilenceRemovalJob(service, audioClipId, settings));
    };
}

ToolHandler removeSilenceFromAudioTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioTrackId = requireId(arguments, "audioTrackId");
        const auto settings = readDetectionSettings(arguments);
        // The clip list is taken once, at the start; the job works through these ids and does not
        // look the track up again.
        const auto audioClipIds = service.currentAudioClipIdsForTrack(audioTrackId);

        return service.asyncJobStartedResult(
            startTrackSilenceRemovalJob(service, audioTrackId, audioClipIds, settings));
    };
}

} // namespace nolk::mcp::handlers
