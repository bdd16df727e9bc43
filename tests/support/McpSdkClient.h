#pragma once

// The MCP SDK's own client (Node, with its packages pinned by a lock file), run against an
// endpoint found through its discovery file.
#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace nolk::test
{

// The full path of a program found on PATH, or empty.
std::string findProgramOnPath(const std::string& name);

// Copies the client (package files and script) from `source` into `work` and installs its
// packages there with `npm ci`, unless these very files are installed there already. Test
// processes side by side may share `work`. Empty on success, else what went wrong, npm's output
// included.
std::string prepareMcpSdkClient(const juce::File& source, const juce::File& work);

struct McpSdkClientRun
{
    std::optional<int> exitCode;
    juce::var report; // what the client saw (see its script); void when it wrote nothing
};

// Runs the prepared client once; `bare` only connects and lists the tools.
McpSdkClientRun runMcpSdkClient(const juce::File& work, const juce::File& discoveryFile, bool bare);

// Runs the prepared client once to make these calls (an array of {"name", "arguments"}) in
// order; the report's "results" holds one outcome per call.
McpSdkClientRun runMcpSdkClientCalls(const juce::File& work, const juce::File& discoveryFile, const juce::var& calls);

// Runs the prepared client once to list the tools and compare them, whole, with the JSON array
// in `goldenFile`; the report's "goldenEqual" tells, "goldenDifference" shows the first mismatch.
McpSdkClientRun runMcpSdkClientAgainstGolden(const juce::File& work, const juce::File& discoveryFile,
                                             const juce::File& goldenFile);

} // namespace nolk::test
