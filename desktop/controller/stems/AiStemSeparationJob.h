#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace nolk::desktop
{

// The record of one timeline stem separation: the last run of this application session, as
// the agents' job hooks report it. The field names are the keys it is reported under.
struct AiStemSeparationJob
{
    juce::String jobId;
    juce::String stem;
    juce::String stemLabel;
    // "running", "cancelling", "unknown", "succeeded", "failed", "cancelled" or "rejected".
    juce::String status;
    // "rendering", "processing", a service stage, "cancelling", or at the end the status again.
    juce::String stage;
    juce::String message;
    juce::String error;
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;
    std::set<std::uint64_t> audioClipIds;
    std::uint64_t sourceAudioTrackId = 0;
    juce::String sourceAudioTrackName;
    bool importBackTrack = false;
    bool running = false;
    bool accepted = false;
    bool started = false;
    bool cancelRequested = false;
    bool succeeded = false;
    bool cancelled = false;
    bool failed = false;
    double progress = -1.0;
    int remoteProgress = -1;
    int importedTrackCount = 0;
    int expectedGeneration = -1;
    int startedGeneration = 0;
    int finishedGeneration = 0;
    juce::int64 startedAtMs = 0;
    juce::int64 updatedAtMs = 0;
    juce::int64 finishedAtMs = 0;
};

} // namespace nolk::desktop
