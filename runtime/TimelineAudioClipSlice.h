#pragma once

#include "runtime/TimelineAudioClipRenderResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

class ProjectSession;
class SessionSequencerEngine;

// The part of its asset a timeline audio clip plays: the file and the sample range a render of
// the clip reads. Taken on the message thread; the render may then run on any thread.
struct TimelineAudioClipSlice
{
    bool ok { false };
    juce::String message; // why there is no slice
    juce::File file;
    std::int64_t startSample { 0 };
    std::int64_t endSample { 0 };
    bool reverse { false };
    juce::String displayName;
};

// The clip's slice, read from the arrangement and the session's asset folders (message thread).
TimelineAudioClipSlice timelineAudioClipSlice(const ProjectSession& session, SessionSequencerEngine& engine,
                                              std::uint64_t audioClipId);

// The slice as a temporary WAV in the private temporary folder, backwards for a reversed clip;
// any thread. A failure leaves no file.
TimelineAudioClipRenderResult renderTimelineAudioClipSlice(const TimelineAudioClipSlice& slice);

} // namespace nolk::runtime
