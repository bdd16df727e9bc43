#pragma once

// The background removal of silence from one timeline audio clip or from every clip of a track.
// On the message thread the clips are planned (their records and the slices of their assets,
// nothing rendered) and a job is entered in the table; the service's one-thread pool renders the
// slices and finds the silent ranges in them;
// back on the message thread the cuts are made as one undo step, opened only then, unless the
// project moved meanwhile. The pool never reads the live arrangement, and nothing is posted or
// cut once the service has gone.
#include "mcp/McpClipSilenceAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::platform
{
class JoiningThreadPool;
}

namespace nolk::mcp
{

struct SilenceDetectionSettings
{
    double thresholdDb = -45.0;
    double minSilenceMs = 250.0;
    double paddingMs = 80.0;
};

// Cuts one clip's ranges and answers how many cuts changed the arrangement; by default the
// service's own commit. May throw: the whole job's cuts are then taken back.
using SilenceRangeCommit = std::function<int(std::uint64_t audioClipId, const std::vector<SilenceRemovalRange>& ranges)>;

// "AUDIO CLIP <id>" and "AUDIO TRACK <id>": the job targets, and what the step names end with.
juce::String audioClipLabel(std::uint64_t audioClipId);
juce::String audioTrackLabel(std::uint64_t audioTrackId);

inline constexpr const char* clipSilenceRemovalOperation = "remove_silence_from_audio_clip";
inline constexpr const char* trackSilenceRemovalOperation = "remove_silence_from_audio_track";

// Each answers the new job's id at once; the job runs on the service's analysis pool. A clip
// that cannot be planned or rendered makes the job end "failed" with the reason.
juce::String startClipSilenceRemovalJob(desktop::DesktopMcpService& service, std::uint64_t audioClipId,
                                        SilenceDetectionSettings settings);
// `audioClipIds` are the track's clips in lane order, possibly none.
juce::String startTrackSilenceRemovalJob(desktop::DesktopMcpService& service, std::uint64_t audioTrackId,
                                         const std::vector<std::uint64_t>& audioClipIds,
                                         SilenceDetectionSettings settings);

// The job itself on `pool`, for a clip ("remove_silence_from_audio_clip", target its label) or a
// track ("remove_silence_from_audio_track"); the step is "Remove silence from " + target.
// `pool` must stop its jobs before the service goes.
juce::String startSilenceRemovalJobOnPool(platform::JoiningThreadPool& pool, desktop::DesktopMcpService& service,
                                          const std::vector<std::uint64_t>& audioClipIds,
                                          SilenceDetectionSettings settings, const juce::String& operation,
                                          const juce::String& target, SilenceRangeCommit commit = {});

} // namespace nolk::mcp
