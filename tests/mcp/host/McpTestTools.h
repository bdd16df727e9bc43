#pragma once

#include "mcp/ToolRegistry.h"

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
}

namespace nolk::mcp::test
{

// Tools of the test host, in this order:
//   "test_describe_project" (read-only): every pad and pattern of the project;
//   "test_echo" (read-only): the arguments it got, under "arguments";
//   "test_missing_job" (read-only): refuses with "Unknown jobId";
//   "test_set_tempo" (changes the project): sets "bpm".
// Each success carries "ok" and "modelGeneration" first, as the real tools do.
void registerMcpTestTools(ToolRegistry& registry, runtime::ProjectSession& session,
                          runtime::SessionSequencerEngine& sequencer);

} // namespace nolk::mcp::test
