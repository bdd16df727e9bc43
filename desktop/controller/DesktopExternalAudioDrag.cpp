/*
 * Turns a drag description into the path of a WAV file that can leave the window. The description
 * is tried as a timeline clip, then as a bounce, then as a pad, and the callback for the first
 * match renders it. A successful render whose file exists is handed to the leases, which choose
 * its final place. The leases are held by reference and must outlive this object.
 */
#include "desktop/controller/DesktopExternalAudioDrag.h"

#include "ui/drag/PadTimelineRenderDragInfo.h"
#include "ui/drag/TimelineDragInfo.h"

namespace nolk::desktop
{

namespace
{
constexpr const char* logPrefix = "Nolk Studio external audio drag: ";

runtime::TimelineAudioClipRenderResult failure(juce::String message)
{
    runtime::TimelineAudioClipRenderResult result;
    result.message = std::move(message);
    return result;
}
} // namespace

DesktopExternalAudioDrag::DesktopExternalAudioDrag(Renders rendersToUse, DesktopDragFileLeases& leasesToUse,
                                                   std::function<double()> clock)
    : renders(std::move(rendersToUse)), leases(leasesToUse), nowMs(std::move(clock))
{
}

bool DesktopExternalAudioDrag::canRenderDescription(const juce::var& description)
{
    // Looks only at the kind of description, not at the callbacks, so true does not promise that a
    // render will succeed.
    return ui::timelineAudioClipDragInfoFromDescription(description).has_value()
           || ui::timelineBounceDragInfoFromDescription(description).has_value()
           || ui::padTimelineRenderDragInfoFromDescription(description).has_value();
}

runtime::TimelineAudioClipRenderResult DesktopExternalAudioDrag::render(const juce::var& description) const
{
    // A callback that was not set fails with an empty message, which renderAndRetain does not log.
    if (const auto clip = ui::timelineAudioClipDragInfoFromDescription(description))
        return renders.audioClip ? renders.audioClip(clip->audioClipId) : failure({});
    if (const auto bounce = ui::timelineBounceDragInfoFromDescription(description))
    {
        if (!renders.bounce)
            return failure({});
        auto result = renders.bounce(ui::timelineBounceRenderRequestFromDragInfo(*bounce));
        // A bounce is named after the selection it was dragged from.
        if (result.ok && bounce->label.trim().isNotEmpty())
            result.displayName = bounce->label;
        return result;
    }
    if (const auto pad = ui::padTimelineRenderDragInfoFromDescription(description))
        return renders.pad ? renders.pad(pad->padTrackId) : failure({});
    return failure("Dragged audio source is not available.");
}

std::optional<juce::String> DesktopExternalAudioDrag::renderAndRetain(const juce::var& description)
{
    const auto result = render(description);
    if (!result.ok)
    {
        if (result.message.isNotEmpty())
            juce::Logger::writeToLog(juce::String(logPrefix) + result.message);
        return std::nullopt;
    }
    // An ok result is not enough: retain would otherwise record a lease on a path with nothing
    // behind it.
    if (!result.file.existsAsFile())
    {
        juce::Logger::writeToLog(juce::String(logPrefix) + "rendered file is missing");
        return std::nullopt;
    }
    const auto now = nowMs ? nowMs() : juce::Time::getMillisecondCounterHiRes();
    // The path has to come from retain, because the render has usually been moved away from
    // result.file by then.
    return leases.retain(result.file, result.displayName, now).getFullPathName();
}

} // namespace nolk::desktop
