#pragma once

#include "mcp/ToolRegistry.h"

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
}

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::test
{

// Tools of the test host, in this order:
//   "test_describe_project" (read-only): every pad and pattern of the project;
//   "test_echo" (read-only): the arguments it got, under "arguments";
//   "test_missing_job" (read-only): refuses with "Unknown jobId";
//   "test_set_tempo" (changes the project): sets "bpm";
//   "test_get_job_status" (read-only): the service's job result for "jobId";
//   "test_get_pad" (read-only): the pad at "groupIndex" and "padIndex", with its label;
//   "test_rename_pad" (changes the project, one undo step): checks "expectedGeneration", then
//     names the pad "name"; with "failAfterChange" true it also changes the tempo and then
//     throws, so the gesture has to put the project back.
// Each success carries "ok" and "modelGeneration" first, as the real tools do. The service is
// reached through `service` at call time, since it is still being built when they register.
void registerMcpTestTools(ToolRegistry& registry, runtime::ProjectSession& session,
                          runtime::SessionSequencerEngine& sequencer,
                          std::function<desktop::DesktopMcpService&()> service);

} // namespace nolk::mcp::test
