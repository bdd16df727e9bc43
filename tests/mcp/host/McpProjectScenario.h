#pragma once

// Projects built on a headless host for the project-state tests and benchmark. Samples are
// described, not imported, so every id in them is the same on every run.
#include "sequencer/AudioAssetMetadata.h"

#include <cstdint>
#include <string>

namespace nolk::mcp::test
{
class HeadlessMcpHost;

// Timeline audio asset 1, described only: two seconds of stereo at 48 kHz.
sequencer::AudioAssetMetadata mcpLoopAsset();

// Group A: a sampled pad with an analysis and chop cues, an instrument pad and a coloured pad;
// group B: a sampled pad without analysis and a MIDI-instrument pad. Two patterns, one
// sequence, a pattern block and a sequence block, a detached pad clip, an audio track with a
// clip, an instrument track with a MIDI clip (id 3000000000) of two notes. Empty on success,
// else what failed.
std::string buildMcpFixtureProject(HeadlessMcpHost& host);

// 128 sampled pads with two inserts each (only group A's reverbs active, as the project
// allows 32), 64 patterns and 200 timeline items (blocks with their pad clips, detached pad
// clips, audio and MIDI clips). Empty on success.
std::string buildMcpLargeProject(HeadlessMcpHost& host);

} // namespace nolk::mcp::test
