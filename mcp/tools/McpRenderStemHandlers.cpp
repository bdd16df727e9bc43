/*
 * Starts song renders and begins, queries or cancels stem separation jobs. The renders hand their
 * arguments to the service as staged handlers. The separation handlers check what they were given,
 * fetch a host hook through requireHook and return its answer as it is. Hooks are looked up on
 * each call, not when a handler is built, and every handler needs the service to outlive it.
 */
#include "mcp/tools/McpRenderStemHandlers.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpToolArguments.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpHookRequirement.h"

#include <cstdint>
#include <limits>

namespace nolk::mcp::handlers
{
namespace
{
using desktop::DesktopMcpService;
namespace unavailable = desktop::unavailableHook;

// Bounding generations at 2147483647 also keeps the later cast to a signed 32-bit integer
// lossless.
constexpr std::int64_t largestGeneration = std::numeric_limits<std::int32_t>::max();

// The stem ids the separation service knows, in the order the refusal lists them.
const juce::StringArray& stemIds()
{
    // Built on the first call and kept for the life of the program, so handing out a reference is
    // sound.
    static const juce::StringArray ids { "vocals",          "drum",        "bass",    "piano", "electric_guitar",
                                         "acoustic_guitar", "synthesizer", "strings", "wind" };
    return ids;
}

bool hasNonNullArgument(const juce::var& arguments, const juce::String& name)
{
    // A JSON null reaches the handler as a void var, which counts here as no value given.
    return hasArgument(arguments, name) && ! arguments[juce::Identifier(name)].isVoid();
}

// The freshness check compares only the low 32 bits, so a number outside the generations'
// range would be refused as stale (or, wrapped, taken for a live generation); the range is
// named first instead.
void requireFreshGenerationInRange(const DesktopMcpService& service, const juce::var& arguments)
{
    // The value read is dropped; the call serves only to throw on a number out of range, such as
    // -1 or 4294967296.
    if (hasNonNullArgument(arguments, "expectedGeneration"))
        requireInt(arguments, "expectedGeneration", 0, largestGeneration);
    service.requireFreshGeneration(arguments);
}

juce::String optionalJobId(const juce::var& arguments)
{
    return hasArgument(arguments, "jobId") ? requireString(arguments, "jobId") : juce::String();
}
} // namespace

ToolHandler renderSongMaster(DesktopMcpService& service)
{
    return StagedToolHandler { .prepare = [&service](const juce::var& arguments) {
        return service.prepareSongMasterRender(arguments);
    } };
}

ToolHandler renderSongStems(DesktopMcpService& service)
{
    return StagedToolHandler { .prepare = [&service](const juce::var& arguments) {
        return service.prepareSongStemsRender(arguments);
    } };
}

juce::var SeparateTimelineStemHandler::operator()(const juce::var& arguments) const
{
    // Freshness comes first, so a stale call is refused for that reason before its stem or clip
    // selection is looked at.
    requireFreshGenerationInRange(*service, arguments);
    const auto stem = requireOneOf(requireString(arguments, "stem"), stemIds(), "stem");
    const auto selection = service->stemSeparationRequestFromArgs(arguments);
    const auto importBackTrack = hasArgument(arguments, "importBackTrack") ? requireBool(arguments, "importBackTrack")
                                                                           : true;
    // A present null passed the freshness check as "no check"; here it is no integer.
    const auto expectedGeneration = hasArgument(arguments, "expectedGeneration")
                                        ? static_cast<std::int32_t>(
                                              requireInt(arguments, "expectedGeneration", 0, largestGeneration))
                                        : std::int32_t { -1 };

    // By now expectedGeneration is -1 only if the argument was absent; -1 lies below the accepted
    // range, so it cannot be mistaken for a real generation.
    const auto& begin = requireHook(service->getCallbacks().requestTimelineStemSeparation,
                                    unavailable::requestTimelineStemSeparation);
    return begin(stem, selection, importBackTrack, expectedGeneration);
}

juce::var CancelStemSeparationHandler::operator()(const juce::var&) const
{
    const auto& cancel = requireHook(service->getCallbacks().cancelTimelineStemSeparation,
                                     unavailable::cancelTimelineStemSeparation);
    // The empty braces pass an empty job id, the same value cancelStemSeparationJob passes when
    // "jobId" is absent.
    return cancel({});
}

ToolHandler getStemSeparationJob(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& job =
            requireHook(service.getCallbacks().timelineStemSeparationJob, unavailable::timelineStemSeparationJob);
        return job(optionalJobId(arguments));
    };
}

ToolHandler cancelStemSeparationJob(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& cancel = requireHook(service.getCallbacks().cancelTimelineStemSeparation,
                                         unavailable::cancelTimelineStemSeparation);
        return cancel(optionalJobId(arguments));
    };
}

} // namespace nolk::mcp::handlers
