#include "desktop/controller/DesktopExternalAudioDrag.h"

#include "ui/drag/DragDescriptionTypes.h"

namespace nolk::desktop
{

namespace
{
constexpr const char* logPrefix = "Nolk Studio external audio drag: ";

juce::String typeOf(const juce::var& description)
{
    return description.isObject() ? description.getProperty("type", {}).toString() : juce::String();
}

// A clip or block id as the drag wrote it: a whole number above 0, as a number or a text.
std::optional<std::uint64_t> idFrom(const juce::var& value)
{
    const auto text = value.toString().trim();
    if (text.isEmpty() || !text.containsOnly("0123456789") || text.length() > 19)
        return std::nullopt;
    const auto id = static_cast<std::uint64_t>(text.getLargeIntValue());
    return id > 0 ? std::optional<std::uint64_t>(id) : std::nullopt;
}

std::set<std::uint64_t> idsFrom(const juce::var& list)
{
    std::set<std::uint64_t> ids;
    if (const auto* array = list.getArray())
        for (const auto& entry : *array)
            if (const auto id = idFrom(entry))
                ids.insert(*id);
    return ids;
}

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
    const auto type = typeOf(description);
    return type == ui::timelineAudioClipDragType || type == ui::timelineBounceDragType
           || type == ui::padTimelineRenderDragType;
}

runtime::TimelineAudioClipRenderResult DesktopExternalAudioDrag::render(const juce::var& description) const
{
    const auto type = typeOf(description);
    if (type == ui::timelineAudioClipDragType)
    {
        const auto id = idFrom(description.getProperty("audioClipId", {}));
        if (!id)
            return failure("the audio clip id is missing");
        return renders.audioClip ? renders.audioClip(*id) : failure({});
    }
    if (type == ui::timelineBounceDragType)
    {
        runtime::TimelineBounceRenderRequest request;
        request.startTick = static_cast<std::int64_t>(static_cast<juce::int64>(description.getProperty("startTick", 0)));
        request.endTick = static_cast<std::int64_t>(static_cast<juce::int64>(description.getProperty("endTick", 0)));
        if (request.endTick <= request.startTick)
            return failure("the bounce range is empty");
        request.sequenceBlockIds = idsFrom(description.getProperty("sequenceBlockIds", {}));
        request.padClipIds = idsFrom(description.getProperty("padClipIds", {}));
        request.audioClipIds = idsFrom(description.getProperty("audioClipIds", {}));
        request.midiClipIds = idsFrom(description.getProperty("midiClipIds", {}));
        return renders.bounce ? renders.bounce(request) : failure({});
    }
    const auto padText = description.getProperty("padTrackId", {}).toString().trim();
    if (padText.isEmpty())
        return failure("the pad is missing");
    return renders.pad ? renders.pad(domain::PadTrackId(padText.toStdString())) : failure({});
}

std::optional<juce::String> DesktopExternalAudioDrag::renderAndRetain(const juce::var& description)
{
    if (!canRenderDescription(description))
        return std::nullopt;
    const auto result = render(description);
    if (!result.ok)
    {
        juce::Logger::writeToLog(juce::String(logPrefix) + result.message);
        return std::nullopt;
    }
    if (!result.file.existsAsFile())
    {
        juce::Logger::writeToLog(juce::String(logPrefix) + "rendered file is missing");
        return std::nullopt;
    }
    auto label = result.displayName.trim();
    if (label.isEmpty())
        label = description.getProperty("label", {}).toString().trim();
    const auto leased = leases.retain(result.file, label, nowMs ? nowMs() : juce::Time::getMillisecondCounterHiRes());
    if (!leased)
    {
        juce::Logger::writeToLog(juce::String(logPrefix) + "the drag folder cannot be used");
        return std::nullopt;
    }
    return leased->getFullPathName();
}

} // namespace nolk::desktop
