/*
 * Turns the JSON arguments of a render call into checked options, filled in over the struct's
 * defaults. Each argument passes its own check before it is stored, and a ToolError leaves at
 * once, so the caller gets a complete set of options or none. The folder checks come last because
 * they apply to the default folder as well as to a given one.
 */
#include "mcp/McpRenderOptions.h"

#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "platform/FolderCreation.h"

#include <initializer_list>

namespace nolk::mcp
{
namespace
{
// An integer within the bounds (the general check and its message), then one of the values.
int requireOneOfIntegers(const juce::var& arguments, const char* name, std::initializer_list<int> allowed,
                         const char* notAllowed)
{
    // The list must be ascending and not empty, since its first and last values serve as the
    // bounds. For bit depths 16, 24 and 32, a value of 20 is within the bounds and is refused only
    // after the loop.
    const auto value = requireInt(arguments, name, *allowed.begin(), *(allowed.end() - 1));
    for (const auto candidate : allowed)
        if (value == candidate)
            return candidate;
    throw ToolError(notAllowed);
}
} // namespace

McpRenderOptions readMcpRenderOptions(const juce::var& arguments, const juce::File& defaultDestination,
                                      bool songLoopEnabled)
{
    McpRenderOptions options;
    options.range = optionalOneOf(arguments, "range", songLoopEnabled ? "loop" : "all", { "loop", "all" });
    options.fileType = optionalOneOf(arguments, "fileType", "wav", { "wav", "mp3" });

    // An absent argument keeps the struct's default, here 44100.
    if (hasArgument(arguments, "sampleRate"))
        options.sampleRate =
            requireOneOfIntegers(arguments, "sampleRate", { 44100, 48000 }, "sampleRate must be 44100 or 48000");
    if (hasArgument(arguments, "bitDepth"))
        options.bitDepth = requireOneOfIntegers(arguments, "bitDepth", { 16, 24, 32 }, "bitDepth must be 16, 24 or 32");
    if (hasArgument(arguments, "mp3BitRateKbps"))
        options.mp3BitRateKbps = requireOneOfIntegers(arguments, "mp3BitRateKbps", { 128, 192, 256, 320 },
                                                      "mp3BitRateKbps must be 128, 192, 256 or 320");

    options.destinationDirectory = defaultDestination;
    if (hasArgument(arguments, "destinationDirectory"))
    {
        // A relative path would land wherever the application happens to run ("~" included).
        const auto path = requireString(arguments, "destinationDirectory");
        if (! path.startsWithChar('/'))
            throw ToolError("destinationDirectory must be an absolute folder path");
        options.destinationDirectory = juce::File(path);
    }

    // Checked here, made only when a file is written into it.
    if (! platform::fitsTheFileSystem(options.destinationDirectory))
        throw ToolError("destinationDirectory is longer than a folder path may be");
    // A folder that does not exist yet passes; an existing file does not.
    if (options.destinationDirectory.exists() && ! options.destinationDirectory.isDirectory())
        throw ToolError("The render destination is not a folder");
    return options;
}

} // namespace nolk::mcp
