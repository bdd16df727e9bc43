/*
 * Turns two kinds of request, a track colour and a set of mixer values, into project edits. Both
 * handlers first run the generation check, then resolve the target and parse the arguments, and
 * only then compare the request with what the project holds. An equal request is answered straight
 * away with no undo step; a differing one goes through runRefusableProjectEdit with a step name, a
 * rejection text, a store callback and an answer callback. The target's kind selects the session
 * call, so a new kind of channel needs a case in each switch that should accept it.
 */
#include "mcp/tools/McpTrackColourMixerHandlers.h"

#include "domain/GroupModel.h"
#include "domain/AudioTrackModel.h"
#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpMixerTargets.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpRefusableProjectEdit.h"
#include "runtime/ProjectSession.h"

#include <array>
#include <optional>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using Kind = runtime::MixerInsertTarget::Kind;

namespace
{
// Maps one character to 0 to 15 in either case: '7' gives 7, 'b' and 'B' both give 11. Anything
// else throws, including non-ASCII digits, so a caller never receives a value outside that range.
int hexDigitValue(juce::juce_wchar character)
{
    if (character >= '0' && character <= '9')
        return static_cast<int>(character - '0');
    if (character >= 'a' && character <= 'f')
        return static_cast<int>(character - 'a') + 10;
    if (character >= 'A' && character <= 'F')
        return static_cast<int>(character - 'A') + 10;
    throw ToolError("colorHex must contain only hexadecimal digits");
}

// Combines two neighbouring digits, the high one first: "7F" gives 7 * 16 + 15 = 127, and the
// largest pair, "FF", gives 255, so the cast to a byte loses nothing. The caller must make sure
// that first + 1 is still inside the text.
std::uint8_t hexByte(const juce::String& digits, int first)
{
    return static_cast<std::uint8_t>(hexDigitValue(digits[first]) * 16 + hexDigitValue(digits[first + 1]));
}

const domain::PadTrackModel& requirePadOf(const DesktopMcpService& service, const runtime::MixerInsertTarget& target)
{
    return service.requirePad(target.padTrackId.groupNumber(), target.padTrackId.padNumber());
}

int currentGeneration(const DesktopMcpService& service)
{
    return static_cast<int>(service.projectSession().getModelGeneration());
}

// Reads the stored colour so that the handler can tell a real change from a repeat. It is also the
// gate for the kinds of target: sends and the master end in the throw at the bottom, and a group
// or audio track that the session no longer finds is refused here, before an undo step is begun.
domain::TrackColour currentTrackColour(const DesktopMcpService& service, const runtime::MixerInsertTarget& target)
{
    const auto& session = service.projectSession();
    switch (target.kind)
    {
        case Kind::Pad:
            return requirePadOf(service, target).trackColour();
        case Kind::Group:
            if (const auto* group = session.findGroup(target.groupId))
                return group->trackColour();
            throw ToolError("Group target not found");
        case Kind::AudioTrack:
            if (const auto* track = session.findAudioTrack(target.audioTrackId))
                return track->trackColour();
            throw ToolError("Audio track target not found");
        default:
            break;
    }
    throw ToolError("Automation target.kind must be pad, group, or audio_track");
}

bool setTrackColour(runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                    domain::TrackColour colour)
{
    switch (target.kind)
    {
        case Kind::Pad: return session.setPadTrackColour(target.padTrackId, colour);
        case Kind::Group: return session.setGroupTrackColour(target.groupId, colour);
        case Kind::AudioTrack: return session.setAudioTrackColour(target.audioTrackId, colour);
        // The handler calls currentTrackColour first, which throws for these kinds, so this answer
        // only keeps the switch complete.
        default: return false;
    }
}

// The six channel fields in the order they are read and named.
struct ChannelField
{
    const char* argument;
    const char* stepWord;
};

// The argument names must match those read in readChannelRequest, because this table alone decides
// which words enter the step name and whether the request counts as empty. A field that is read
// there but absent here would be refused as "No mixer fields were provided" when sent alone.
constexpr std::array<ChannelField, 6> channelFields { {
    { "levelDecibels", "LEVEL" },
    { "pan", "PAN" },
    { "sendALevel", "SEND A" },
    { "sendBLevel", "SEND B" },
    { "muted", "MUTE" },
    { "soloed", "SOLO" },
} };

// The arguments the agent sent, each checked; nothing of the channel is read yet.
struct ChannelRequest
{
    // An empty optional means that the argument was not sent, which keeps it apart from a sent 0.0
    // or false: "pan": 0.0 centres the channel, while a missing "pan" leaves it alone.
    std::optional<double> levelDecibels;
    std::optional<double> pan;
    std::optional<double> sendALevel;
    std::optional<double> sendBLevel;
    std::optional<bool> muted;
    std::optional<bool> soloed;
    juce::StringArray stepWords;

    // Works on a copy and overwrites only the fields that were sent. With a current level of -3.0
    // and pan of 0.2, a request holding just pan 0.0 gives level -3.0 and pan 0.0. It is a
    // template so that one body serves whatever state type each kind of channel has, as long as it
    // has these six members.
    template <typename State>
    State appliedTo(State state) const
    {
        state.levelDecibels = levelDecibels.value_or(state.levelDecibels);
        state.pan = pan.value_or(state.pan);
        state.sendALevel = sendALevel.value_or(state.sendALevel);
        state.sendBLevel = sendBLevel.value_or(state.sendBLevel);
        state.muted = muted.value_or(state.muted);
        state.soloed = soloed.value_or(state.soloed);
        return state;
    }
};

// Checks the arguments one after the other in a fixed order, so when several are wrong the error
// names the first of them. The presence test comes before each require call, which keeps a missing
// argument from being treated as an error.
ChannelRequest readChannelRequest(const juce::var& arguments)
{
    ChannelRequest request;
    const auto optionalDouble = [&](const char* name, double minimum, double maximum) -> std::optional<double> {
        if (! hasArgument(arguments, name))
            return std::nullopt;
        return requireDouble(arguments, name, minimum, maximum);
    };
    const auto optionalBool = [&](const char* name) -> std::optional<bool> {
        if (! hasArgument(arguments, name))
            return std::nullopt;
        return requireBool(arguments, name);
    };
    request.levelDecibels = optionalDouble("levelDecibels", -96.0, 12.0);
    request.pan = optionalDouble("pan", -1.0, 1.0);
    request.sendALevel = optionalDouble("sendALevel", 0.0, 1.0);
    request.sendBLevel = optionalDouble("sendBLevel", 0.0, 1.0);
    request.muted = optionalBool("muted");
    request.soloed = optionalBool("soloed");
    // Words are added in table order, not in the order the arguments were sent: "muted" with
    // "levelDecibels" gives LEVEL, then MUTE. A field counts as soon as it is sent, even if its
    // value is what the channel already has.
    for (const auto& field : channelFields)
        if (hasArgument(arguments, field.argument))
            request.stepWords.add(field.stepWord);
    return request;
}

juce::var mixerAnswer(const DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                      const juce::var& mix)
{
    return json::object({ { "ok", true },
                          { "modelGeneration", currentGeneration(service) },
                          { "target", mixerTargetVar(target) },
                          { "mix", mix } });
}

// The channel's state and the session call that stores a new one, for one kind of channel.
template <typename State, typename Setter>
juce::var applyChannelRequest(DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                              const ChannelRequest& request, const State& current, Setter&& store)
{
    // The full new state is built before anything is stored, so the session receives all the
    // changed fields in one call and they land in one undo step.
    const auto requested = request.appliedTo(current);
    if (requested == current)
        return mixerAnswer(service, target, desktop::mixVar(current));

    // For a request with level and mute this reads "Change LEVEL/MUTE for ", followed by the
    // target's label.
    const auto stepName = "Change " + request.stepWords.joinIntoString("/") + " for " + targetLabel(target);
    // The answer uses the requested state rather than current, which may refer to the very model
    // data that the store call changes. Its generation is read when the answer is built, not
    // beforehand.
    return runRefusableProjectEdit(
        service, stepName, "Mixer change was rejected", [&] { return store(requested); },
        [&] { return mixerAnswer(service, target, desktop::mixVar(requested)); });
}
} // namespace

domain::TrackColour requireTrackColourHex(const juce::String& text)
{
    auto digits = text.trim();
    if (digits.startsWithChar('#'))
        digits = digits.substring(1);
    // Exactly six digits are needed before hexByte may index up to position 5. A short form such
    // as "#FFF" is refused here, and so is "##12345", which still has a '#' in it but is too long
    // for the digit check to be reached only if it holds more than six characters.
    if (digits.length() != 6)
        throw ToolError("colorHex must be #RRGGBB or RRGGBB");
    // The leading true marks the colour as a custom one. "#FF8000" gives 255, 128 and 0.
    return { true, hexByte(digits, 0), hexByte(digits, 2), hexByte(digits, 4) };
}

ToolHandler setTimelineTrackColour(DesktopMcpService& service)
{
    // The handler keeps a reference to the service, so the service must outlive it.
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireAutomationTarget(arguments);
        const auto colour = requireTrackColourHex(requireString(arguments, "colorHex"));
        // Shared by the early return and the edit. Because it is a callable and not a finished
        // value, the generation is read each time it runs, so an answer built after the edit can
        // carry the new number.
        const auto answer = [&] {
            return json::object({ { "ok", true },
                                  { "modelGeneration", currentGeneration(service) },
                                  { "target", mixerTargetVar(target) },
                                  { "trackColour", desktop::trackColourVar(colour) } });
        };
        if (currentTrackColour(service, target) == colour)
            return answer();

        return runRefusableProjectEdit(
            service, "Change COLOR for " + targetLabel(target), "Track color change was rejected",
            [&] { return setTrackColour(service.projectSession(), target, colour); }, answer);
    };
}

ToolHandler setMixerChannel(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto request = readChannelRequest(arguments);
        // Checked before the channel is looked up, so an empty request is an error and not a
        // successful change of nothing.
        if (request.stepWords.isEmpty())
            throw ToolError("No mixer fields were provided");

        auto& session = service.projectSession();
        // Each case supplies the channel's present state and the matching setter; the comparison,
        // step name and answer are the same for all of them. Groups and audio tracks come back as
        // pointers and need a null test before their state is read.
        switch (target.kind)
        {
            case Kind::Pad:
            {
                return applyChannelRequest(service, target, request, requirePadOf(service, target).mixState(),
                                           [&](auto state) {
                    return session.setPadMixState(target.padTrackId, state);
                });
            }
            case Kind::Group:
            {
                const auto* group = session.findGroup(target.groupId);
                if (group == nullptr)
                    throw ToolError("Group target not found");
                return applyChannelRequest(service, target, request, group->mixState(), [&](auto state) {
                    return session.setGroupMixState(target.groupId, state);
                });
            }
            case Kind::AudioTrack:
            {
                const auto* track = session.findAudioTrack(target.audioTrackId);
                if (track == nullptr)
                    throw ToolError("Audio track target not found");
                return applyChannelRequest(service, target, request, track->mixState(), [&](auto state) {
                    return session.setAudioTrackMixState(target.audioTrackId, state);
                });
            }
            case Kind::SendA:
            case Kind::SendB:
            {
                // The session addresses the two sends by index, 0 for SendA and 1 for SendB, and
                // the same index must be used for reading and storing.
                const int send = target.kind == Kind::SendA ? 0 : 1;
                return applyChannelRequest(service, target, request, session.sendMixState(send),
                                           [&](auto state) { return session.setSendMixState(send, state); });
            }
            case Kind::Master:
                return applyChannelRequest(service, target, request, session.getProject().masterMixState(),
                                           [&](auto state) { return session.setMasterMixState(state); });
        }
        // Reached only if the kind matches none of the cases above, since each of them returns or
        // throws.
        throw ToolError("Mixer change was rejected");
    };
}

} // namespace nolk::mcp::handlers
