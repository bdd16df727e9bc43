#pragma once

#include "desktop/controller/DesktopDragFileLeases.h"
#include "domain/PadTrackId.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace nolk::desktop
{

// An audio drag that leaves the application's windows: a timeline audio clip, a timeline
// bounce selection or a pad render becomes a WAV file the operating system receives. Every
// other drag (patterns, sequences, pads inside the window) stays inside.
class DesktopExternalAudioDrag
{
public:
    struct Renders
    {
        std::function<runtime::TimelineAudioClipRenderResult(std::uint64_t audioClipId)> audioClip;
        std::function<runtime::TimelineAudioClipRenderResult(const runtime::TimelineBounceRenderRequest&)> bounce;
        std::function<runtime::TimelineAudioClipRenderResult(const domain::PadTrackId&)> pad;
    };

    DesktopExternalAudioDrag(Renders renders, DesktopDragFileLeases& leases, std::function<double()> nowMs);

    static bool canRenderDescription(const juce::var& description);

    // Renders what the drag describes and leases the file; its full path, or nothing (the
    // reason is logged) when the description names nothing renderable or the render failed.
    std::optional<juce::String> renderAndRetain(const juce::var& description);

private:
    runtime::TimelineAudioClipRenderResult render(const juce::var& description) const;

    Renders renders;
    DesktopDragFileLeases& leases;
    std::function<double()> nowMs;
};

} // namespace nolk::desktop
