/*
 * Converts mixer targets both ways between the JSON of tool calls and
 * `runtime::MixerInsertTarget`. `requireMixerTarget` reads the "target" object, checks that the
 * pad, group or track exists and throws `ToolError` otherwise; the two functions after it reuse it
 * for another property name and for automation. `mixerTargetVar` writes the same kind names and
 * index members back and adds a label for display. A new kind has to be added to the reader, its
 * error text and both switches together.
 */
#include "mcp/McpMixerTargets.h"

#include "domain/PadTrackModel.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

#include <limits>

namespace nolk::mcp
{
namespace
{
using Kind = runtime::MixerInsertTarget::Kind;

// The id fields keep their defaults: callers fill in the one that belongs to a group or track,
// while sends and the master need none.
runtime::MixerInsertTarget ofKind(Kind kind)
{
    runtime::MixerInsertTarget target;
    target.kind = kind;
    return target;
}
} // namespace

runtime::MixerInsertTarget requireMixerTarget(const runtime::ProjectSession& session, const juce::var& arguments)
{
    const auto& target = requireProperty(arguments, "target");
    // Checked first so that a text or number gets this message and not a complaint about a missing
    // "kind".
    if (! target.isObject())
        throw ToolError("target must be an object");

    const auto kind = requireString(target, "kind");

    if (kind == "pad")
    {
        // Both indices count from 1, as in the id itself: `mixerTargetVar` later writes the pad's
        // group and pad numbers back without an offset.
        const auto groupIndex = requireInt(target, "groupIndex", 1, 8);
        const auto padIndex = requireInt(target, "padIndex", 1, 16);
        return runtime::MixerInsertTarget::pad(requirePad(session, groupIndex, padIndex).id());
    }

    if (kind == "group")
    {
        const auto groupIndex = requireInt(target, "groupIndex", 1, 8);
        // The index is the id, not a position in a list, so groupIndex 3 becomes `GroupId` 3. The
        // range of 1 to 8 keeps the cast to 16 bits from losing anything.
        const domain::GroupId id { static_cast<std::uint16_t>(groupIndex) };
        if (session.findGroup(id) == nullptr)
            throw ToolError(("No group at groupIndex " + juce::String(groupIndex)).toStdString());

        auto result = ofKind(Kind::Group);
        result.groupId = id;
        return result;
    }

    if (kind == "audio_track")
    {
        // This is the track's own id, not its place among the tracks. The lower bound of 1 keeps a
        // negative number from turning into a huge unsigned one in the casts below.
        const auto id = requireInt(target, "audioTrackId", 1, largestToolId);
        if (session.findAudioTrack(static_cast<std::uint64_t>(id)) == nullptr)
            throw ToolError(("No audio track with id " + juce::String(id)).toStdString());

        auto result = ofKind(Kind::AudioTrack);
        result.audioTrackId = static_cast<std::uint64_t>(id);
        return result;
    }

    // These kinds carry no id, so there is nothing to look up in the session.
    if (kind == "send_a")
        return ofKind(Kind::SendA);
    if (kind == "send_b")
        return ofKind(Kind::SendB);
    if (kind == "master")
        return ofKind(Kind::Master);

    // Kind names are compared exactly, so "Pad" or "sendA" also ends here.
    throw ToolError("target.kind must be pad, group, audio_track, send_a, send_b, or master");
}

runtime::MixerInsertTarget requireMixerTargetProperty(const runtime::ProjectSession& session,
                                                      const juce::var& arguments, const juce::String& name)
{
    // The property is wrapped in a temporary object under "target", the name `requireMixerTarget`
    // reads, so both follow the same rules.
    return requireMixerTarget(session, json::object({ { "target", requireProperty(arguments, name) } }));
}

runtime::MixerInsertTarget requireAutomationTarget(const runtime::ProjectSession& session,
                                                   const juce::var& arguments)
{
    const auto target = requireMixerTarget(session, arguments);
    // A send or the master is a valid mixer target and passes the first check, so it has to be
    // refused here.
    if (target.kind != Kind::Pad && target.kind != Kind::Group && target.kind != Kind::AudioTrack)
        throw ToolError("Automation target.kind must be pad, group, or audio_track");
    return target;
}

juce::var mixerTargetVar(const runtime::MixerInsertTarget& target)
{
    // The label is for display only: `requireMixerTarget` does not read it.
    const auto label = targetLabel(target);

    switch (target.kind)
    {
        case Kind::Pad:
            return json::object({ { "kind", "pad" },
                                  { "groupIndex", static_cast<int>(target.padTrackId.groupNumber()) },
                                  { "padIndex", static_cast<int>(target.padTrackId.padNumber()) },
                                  { "label", label } });
        case Kind::Group:
            return json::object(
                { { "kind", "group" }, { "groupIndex", static_cast<int>(target.groupId.value) }, { "label", label } });
        case Kind::AudioTrack:
            // `juce::var` has no unsigned 64-bit form, so the id is written as a signed one.
            return json::object({ { "kind", "audio_track" },
                                  { "audioTrackId", static_cast<juce::int64>(target.audioTrackId) },
                                  { "label", label } });
        case Kind::SendA: return json::object({ { "kind", "send_a" }, { "label", label } });
        case Kind::SendB: return json::object({ { "kind", "send_b" }, { "label", label } });
        case Kind::Master: return json::object({ { "kind", "master" }, { "label", label } });
    }

    // Reached only by a kind without a case above; the result then has neither "kind" nor "label".
    return json::object({});
}

juce::String targetLabel(const runtime::MixerInsertTarget& target)
{
    switch (target.kind)
    {
        case Kind::Pad: return padLabel(target.padTrackId.groupNumber(), target.padTrackId.padNumber());
        case Kind::Group: return groupLabel(target.groupId.value);
        // Uses the track's id and not its name, so track 12 reads "AUDIO TRACK 12".
        case Kind::AudioTrack: return "AUDIO TRACK " + juce::String(target.audioTrackId);
        case Kind::SendA: return "SEND A";
        case Kind::SendB: return "SEND B";
        case Kind::Master: return "MASTER";
    }

    return "MIXER";
}

} // namespace nolk::mcp
