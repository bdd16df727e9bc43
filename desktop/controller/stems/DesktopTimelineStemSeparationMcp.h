#pragma once

#include "desktop/controller/stems/AiStemSeparationJob.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <set>

namespace nolk::desktop
{

class DesktopTimelineStemSeparation;

// The service's stem id, trimmed and lower-cased, as one of the nine targets.
std::optional<ui::StemSeparationTarget> timelineStemSeparationTargetFromLalalStemId(const juce::String& stemId);
// The ids in ascending order.
juce::var timelineStemSeparationAudioClipIdsVar(const std::set<std::uint64_t>& ids);
// The record as the job hook reports it, with the model generation of now.
juce::var timelineStemSeparationJobVar(const AiStemSeparationJob& job, int modelGeneration);

// What the agents' three stem-separation hooks answer: a start that returns at once with its
// job id, the job record to poll, and a cancel. Message thread only.
class DesktopTimelineStemSeparationMcp
{
public:
    struct Ports
    {
        DesktopTimelineStemSeparation& separation;
        std::function<int()> modelGeneration;
        std::function<juce::String()> licenseKey;
    };

    explicit DesktopTimelineStemSeparationMcp(Ports ports);

    juce::var requestTimelineStemSeparationFromMcp(const juce::String& stemId,
                                                   const runtime::TimelineBounceRenderRequest& request,
                                                   bool importBackTrack, int expectedGeneration);
    juce::var timelineStemSeparationJobForMcp(const juce::String& jobId) const;
    juce::var cancelTimelineStemSeparationFromMcp(const juce::String& jobId);

private:
    Ports ports;
};

} // namespace nolk::desktop
