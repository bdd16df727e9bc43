/*
 * Converts timeline drags to and from the juce::var descriptions that carry them, and turns a
 * bounce drag into a render request. The writers store ids and ticks as decimal text, which the
 * readers parse with strict digit and range checks. A reader returns either a filled info or
 * nothing, so a drop target has one result to test. An id of 0 stands for "no id", which lets
 * unsignedFrom report failure without a separate flag.
 */
#include "ui/drag/TimelineDragInfo.h"

#include "ui/drag/DragDescriptionTypes.h"

namespace nolk::ui
{

namespace
{

// Checks for an object first, so a plain string or number used as a description by some other drag
// is refused.
bool hasType(const juce::var& description, const char* type)
{
    return description.isObject() && description.getProperty("type", {}).toString() == juce::String(type);
}

// A whole decimal number in text form (a number is read as its text); anything else is 0.
std::uint64_t unsignedFrom(const juce::var& value)
{
    const auto text = value.toString().trim();
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused,
    // even when padded with zeros. Signs, decimal points and inner spaces fail the digit check.
    if (text.isEmpty() || text.length() > 20 || ! text.containsOnly("0123456789"))
        return 0;
    std::uint64_t result = 0;
    for (const auto c : text)
    {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently into a different
        // id. After 1844674407370955161 a last digit of 5 still fits, while 6 gives 0.
        if (result > (UINT64_MAX - digit) / 10)
            return 0;
        result = result * 10 + digit;
    }
    return result;
}

// Unlike an id, a tick may be 0, so failure needs an empty optional: "0" gives 0, "-5" gives -5
// and "abc" gives nothing.
std::optional<std::int64_t> signedFrom(const juce::var& value)
{
    auto text = value.toString().trim();
    const auto negative = text.startsWithChar('-');
    if (negative)
        text = text.substring(1);
    // INT64_MAX has 19 digits. Any 19 digits also fit in 64 unsigned bits, so unsignedFrom cannot
    // return 0 for overflow here.
    if (text.isEmpty() || text.length() > 19 || ! text.containsOnly("0123456789"))
        return std::nullopt;
    const auto magnitude = unsignedFrom(text);
    // Keeps the cast and the negation below within the signed range.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

// A value that is not an array, or a missing one, gives an empty list. Order and duplicates are
// kept.
std::vector<std::uint64_t> idsFrom(const juce::var& list)
{
    std::vector<std::uint64_t> ids;
    if (const auto* array = list.getArray())
        for (const auto& entry : *array)
            if (const auto id = unsignedFrom(entry); id != 0)
                ids.push_back(id);
    return ids;
}

} // namespace

std::optional<TimelineAudioClipDragInfo> timelineAudioClipDragInfoFromDescription(const juce::var& description)
{
    if (! hasType(description, timelineAudioClipDragType))
        return std::nullopt;
    TimelineAudioClipDragInfo info;
    info.audioClipId = unsignedFrom(description.getProperty("audioClipId", {}));
    if (info.audioClipId == 0)
        return std::nullopt;
    info.label = description.getProperty("label", {}).toString();
    return info;
}

std::optional<TimelineBounceDragInfo> timelineBounceDragInfoFromDescription(const juce::var& description)
{
    if (! hasType(description, timelineBounceDragType))
        return std::nullopt;
    // A missing tick reads as empty text and therefore refuses the drag, instead of passing as
    // tick 0.
    const auto start = signedFrom(description.getProperty("startTick", {}));
    const auto end = signedFrom(description.getProperty("endTick", {}));
    // The range must have length: 0 to 960 is accepted, 960 to 960 is not.
    if (! start || ! end || *start >= *end)
        return std::nullopt;
    TimelineBounceDragInfo info;
    info.startTick = *start;
    info.endTick = *end;
    info.sequenceBlockIds = idsFrom(description.getProperty("sequenceBlockIds", {}));
    info.padClipIds = idsFrom(description.getProperty("padClipIds", {}));
    info.audioClipIds = idsFrom(description.getProperty("audioClipIds", {}));
    info.midiClipIds = idsFrom(description.getProperty("midiClipIds", {}));
    // Checked after parsing, so lists whose entries were all dropped as unreadable count as empty
    // too.
    if (info.sequenceBlockIds.empty() && info.padClipIds.empty() && info.audioClipIds.empty()
        && info.midiClipIds.empty())
        return std::nullopt;
    info.label = description.getProperty("label", {}).toString();
    return info;
}

namespace detail
{
juce::var idArrayToVar(const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> texts;
    for (const auto id : ids)
        texts.add(juce::String(id));
    return juce::var(texts);
}
} // namespace detail

juce::var timelineAudioClipDragDescription(std::uint64_t audioClipId, juce::String label)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("type", juce::String(timelineAudioClipDragType));
    object->setProperty("audioClipId", juce::String(audioClipId));
    object->setProperty("label", label);
    // The var takes over the reference-counted object, so the unique_ptr must let go of it or the
    // object would be deleted twice.
    return juce::var(object.release());
}

juce::var timelineBounceDragDescription(const TimelineBounceDragInfo& info)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("type", juce::String(timelineBounceDragType));
    object->setProperty("startTick", juce::String(info.startTick));
    object->setProperty("endTick", juce::String(info.endTick));
    object->setProperty("sequenceBlockIds", detail::idArrayToVar(info.sequenceBlockIds));
    object->setProperty("padClipIds", detail::idArrayToVar(info.padClipIds));
    object->setProperty("audioClipIds", detail::idArrayToVar(info.audioClipIds));
    object->setProperty("midiClipIds", detail::idArrayToVar(info.midiClipIds));
    object->setProperty("label", info.label);
    return juce::var(object.release());
}

// Copies the range and ids without checking them again; the reader has already done so for a
// dropped description. The label is not passed on.
runtime::TimelineBounceRenderRequest timelineBounceRenderRequestFromDragInfo(const TimelineBounceDragInfo& info)
{
    runtime::TimelineBounceRenderRequest request;
    request.startTick = info.startTick;
    request.endTick = info.endTick;
    request.sequenceBlockIds.insert(info.sequenceBlockIds.begin(), info.sequenceBlockIds.end());
    request.padClipIds.insert(info.padClipIds.begin(), info.padClipIds.end());
    request.audioClipIds.insert(info.audioClipIds.begin(), info.audioClipIds.end());
    request.midiClipIds.insert(info.midiClipIds.begin(), info.midiClipIds.end());
    request.playSelectedMuted = false;
    return request;
}

} // namespace nolk::ui
