#pragma once

// Where this build tree keeps the programs and files the tests start or read. The paths name the
// folder the tree was checked out to, so they are defined in one small file the build writes for
// each binary that uses them (nolk_add_build_paths in cmake/NolkTargets.cmake), never in the
// compiles of the tests themselves: those stay the same in every checkout and hit the compiler
// cache from any folder. A binary that uses a path it was not given fails to link.

namespace nolk::test::buildPaths
{

extern const char studioExecutable[];
extern const char fileDragSource[];
extern const char scanWorkerStandIn[];
extern const char pluginScanDriver[];
extern const char mcpHeadlessHost[];
extern const char testGainVst3[];
extern const char testSynthVst3[];
extern const char testPluginVariantsDir[];
extern const char mcpSdkClientSource[];
extern const char mcpSdkClientWork[];
extern const char mcpToolsListGolden[];
extern const char mcpTestData[];
extern const char testArtifactDir[];

} // namespace nolk::test::buildPaths

#define NOLK_STUDIO_EXECUTABLE ::nolk::test::buildPaths::studioExecutable
#define NOLK_FILE_DRAG_SOURCE ::nolk::test::buildPaths::fileDragSource
#define NOLK_SCAN_WORKER_STAND_IN ::nolk::test::buildPaths::scanWorkerStandIn
#define NOLK_PLUGIN_SCAN_DRIVER ::nolk::test::buildPaths::pluginScanDriver
#define NOLK_MCP_HEADLESS_HOST ::nolk::test::buildPaths::mcpHeadlessHost
#define NOLK_TEST_GAIN_VST3 ::nolk::test::buildPaths::testGainVst3
#define NOLK_TEST_SYNTH_VST3 ::nolk::test::buildPaths::testSynthVst3
#define NOLK_TEST_PLUGIN_VARIANTS_DIR ::nolk::test::buildPaths::testPluginVariantsDir
#define NOLK_MCP_SDK_CLIENT_SOURCE ::nolk::test::buildPaths::mcpSdkClientSource
#define NOLK_MCP_SDK_CLIENT_WORK ::nolk::test::buildPaths::mcpSdkClientWork
#define NOLK_MCP_TOOLS_LIST_GOLDEN ::nolk::test::buildPaths::mcpToolsListGolden
#define NOLK_MCP_TEST_DATA ::nolk::test::buildPaths::mcpTestData
#define NOLK_TEST_ARTIFACT_DIR ::nolk::test::buildPaths::testArtifactDir
