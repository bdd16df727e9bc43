/*
 * Turns calls about pattern events and pad steps into sequencer edits, each made inside one undo
 * gesture. Edits go through the project session, while lookups read the audio engine's pattern
 * engine. A step is a view onto events: the step handlers translate a step index into an event id,
 * by exact tick on a grid or by the nearest event in free timing, and then edit that event. Id 0
 * stands for "no event" throughout. After an edit the answers look pattern and event up again by
 * id, because pointers taken earlier may no longer describe the engine's state.
 */
#include "mcp/tools/McpPatternEventStepHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpSequencerResults.h"
#include "mcp/McpToolArguments.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpPatternEditChecks.h"
#include "runtime/ProjectSession.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/PadPhrase.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"

#include <cstdlib>
#include <limits>
#include <optional>

namespace nolk::mcp
{
namespace
{
using desktop::runInUndoGesture;
using detail::require;
using detail::requirePatternId;
using sequencer::TimingDivision;

// Keeps "not given" apart from a given 0, which matters because nudge 0, pan 0, key 0 and slice 0
// are real values. A value that is present has to pass requireInt's range.
std::optional<std::int64_t> optionalValue(const juce::var& arguments, const char* name, std::int64_t minimum,
                                          std::int64_t maximum)
{
    if (! hasArgument(arguments, name))
        return std::nullopt;
    return requireInt(arguments, name, minimum, maximum);
}

// The step a free-timing event belongs to: its nearest step, the last half step wrapping to 0.
std::optional<std::int64_t> freeTimingStep(std::int64_t startTick, const sequencer::PatternMetrics& metrics)
{
    return desktop::activeStepOf(startTick, true, metrics);
}

// Searches the phrases of every pad, since the event tools name an event without its pad. The
// pointer leads into the pattern's own storage, so use it before the next edit and look it up
// again afterwards.
const sequencer::PadEvent* findEvent(const sequencer::Pattern& pattern, std::uint64_t eventId)
{
    if (eventId == 0)
        return nullptr;
    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            if (event.eventId == eventId)
                return &event;
    return nullptr;
}

// The pad an event or step tool names, with its index among all 128 pads.
struct PadAddress
{
    int groupIndex;
    int padIndex;

    // Both indexes count from 1 and the result from 0: group 1 pad 1 gives 0, group 2 pad 3 gives
    // 16 + 2 = 18, and group 8 pad 16 gives 112 + 15 = 127.
    int globalPadIndex() const { return (groupIndex - 1) * 16 + (padIndex - 1); }
    juce::String label() const { return padLabel(groupIndex, padIndex); }
};

PadAddress readPad(const juce::var& arguments)
{
    const auto groupIndex = static_cast<int>(requireInt(arguments, "groupIndex", 1, 8));
    const auto padIndex = static_cast<int>(requireInt(arguments, "padIndex", 1, 16));
    return { groupIndex, padIndex };
}

// A coarse bound that needs no pattern. The callers compare the index with the pattern's own step
// count once the pattern is found.
std::int64_t requireStepIndex(const juce::var& arguments, const char* name)
{
    return requireInt(arguments, name, 0, 1023);
}

const sequencer::SequencerPatternEngine& patterns(const McpSequencerEditSources& sources)
{
    return sources.service.audioEngine().sequencerPatternEngine();
}

// Unlike the event tools' message, this one includes the id. The reference points into the engine,
// so its users take what they need from it before their gesture starts to edit.
const sequencer::Pattern& requirePatternNamedInMessage(const McpSequencerEditSources& sources, std::uint64_t id)
{
    const auto* pattern = patterns(sources).findPattern(id);
    if (pattern == nullptr)
        throw ToolError("Unknown patternId: " + std::to_string(id));
    return *pattern;
}

// A pattern or event that cannot be found, or event id 0, gives an empty object instead of an
// error, so an answer can carry its "event" member after a removal too.
juce::var eventOrEmpty(const McpSequencerEditSources& sources, std::uint64_t patternId, std::uint64_t eventId)
{
    const auto* pattern = patterns(sources).findPattern(patternId);
    const auto* event = pattern != nullptr ? findEvent(*pattern, eventId) : nullptr;
    return event != nullptr ? desktop::DesktopMcpService::eventVar(*event) : json::object({});
}

juce::var patternAnswerWithEvent(const McpSequencerEditSources& sources, std::uint64_t patternId,
                                 std::uint64_t eventId)
{
    auto answer = sources.service.patternResult(static_cast<long long>(patternId));
    addMember(answer, "event", eventOrEmpty(sources, patternId, eventId));
    return answer;
}

// The pad's steps as the pattern holds them now; `fallback` when the pattern has gone.
juce::var activeStepsNow(const McpSequencerEditSources& sources, std::uint64_t patternId, int globalPadIndex,
                         const sequencer::PatternMetrics& fallback)
{
    const auto* pattern = patterns(sources).findPattern(patternId);
    if (pattern == nullptr)
        return juce::var(juce::Array<juce::var>());
    // A pattern that is gone has already given an empty array above. The fallback metrics step in
    // when the pattern is found but its fresh grid is zero or less.
    const auto metrics = sequencer::patternMetrics(*pattern);
    return desktop::DesktopMcpService::activeStepsVar(patterns(sources).findPadPhrase(patternId, globalPadIndex),
                                                      *pattern, metrics.gridTicks > 0 ? metrics : fallback);
}

// The event-property arguments, tested in the step tool's order.
constexpr const char* eventPropertyNames[] = { "velocity", "nudgePercent", "panPercent",
                                               "key",      "lengthTicks",  "sliceNumber" };

// Lets setStep tell a plain switch from a switch with changes: enabling a step that is already on
// does nothing unless one of these names is present.
bool namesAnyEventProperty(const juce::var& arguments)
{
    for (const auto* name : eventPropertyNames)
        if (hasArgument(arguments, name))
            return true;
    return false;
}

// The optional changes of an event update, all read before anything changes.
struct EventChanges
{
    // An empty member means the property stays as it is; a member holding 0 is a change to 0.
    std::optional<std::int64_t> startTick;
    std::optional<std::int64_t> lengthTicks;
    std::optional<std::int64_t> velocity;
    std::optional<std::int64_t> nudgePercent;
    std::optional<std::int64_t> panPercent;
    std::optional<std::int64_t> key;
    std::optional<std::int64_t> sliceNumber;
};

// The step tool passes false because the step index fixes the position there, so a "startTick"
// argument is left unread. Reading everything at once makes an out-of-range value throw before the
// undo gesture opens.
EventChanges readEventChanges(const juce::var& arguments, bool withStartTick)
{
    EventChanges changes;
    if (withStartTick)
        changes.startTick = optionalValue(arguments, "startTick", 0, largestToolTick);
    changes.lengthTicks = optionalValue(arguments, "lengthTicks", 1, std::numeric_limits<std::int32_t>::max());
    changes.velocity = optionalValue(arguments, "velocity", 1, 127);
    changes.nudgePercent = optionalValue(arguments, "nudgePercent", -30, 30);
    changes.panPercent = optionalValue(arguments, "panPercent", -100, 100);
    changes.key = optionalValue(arguments, "key", 0, 127);
    changes.sliceNumber = optionalValue(arguments, "sliceNumber", 0, 64);
    return changes;
}

// The messages an update and a step edit give when the session refuses one property.
struct EventChangeMessages
{
    // The two tables below fill these members by position, so a new or reordered member has to be
    // matched in both.
    const char* length;
    const char* velocity;
    const char* nudge;
    const char* pan;
    const char* key;
    const char* slice;
};

constexpr EventChangeMessages updateMessages { "Pattern event length change was rejected",
                                               "Pattern event velocity change was rejected",
                                               "Pattern event nudge change was rejected",
                                               "Pattern event pan change was rejected",
                                               "Pattern event key change was rejected",
                                               "Pattern event slice change was rejected" };
constexpr EventChangeMessages stepMessages { "Step length change was rejected", "Step velocity change was rejected",
                                             "Step nudge change was rejected",  "Step pan change was rejected",
                                             "Step key change was rejected",    "Step slice change was rejected" };

// Separate from applyProperties because the callers order it differently: an event update sets the
// length before the properties, a step edit after them. When several changes would be refused,
// this order decides which message the agent reads.
void applyLength(const McpSequencerEditSources& s, std::uint64_t p, std::uint64_t e, const EventChanges& c,
                 const EventChangeMessages& m)
{
    if (c.lengthTicks)
        require(s.service.projectSession().setSequencerEventLength(*s.sequencer, p, e, *c.lengthTicks), m.length);
}

// Velocity, nudge, pan, key and slice, in that order.
void applyProperties(const McpSequencerEditSources& s, std::uint64_t p, std::uint64_t e, const EventChanges& c,
                     const EventChangeMessages& m)
{
    // The slice is not among these; applySlice handles it and both callers run it last. The first
    // refusal throws, so later properties are not tried. The casts to int lose nothing because
    // readEventChanges has limited the values to small ranges.
    auto& session = s.service.projectSession();
    auto& sequencer = *s.sequencer;
    if (c.velocity)
        require(session.setSequencerEventVelocity(sequencer, p, e, static_cast<int>(*c.velocity)), m.velocity);
    if (c.nudgePercent)
        require(session.setSequencerEventNudge(sequencer, p, e, static_cast<int>(*c.nudgePercent)), m.nudge);
    if (c.panPercent)
        require(session.setSequencerEventPan(sequencer, p, e, static_cast<int>(*c.panPercent)), m.pan);
    if (c.key)
        require(session.setSequencerEventKey(sequencer, p, e, static_cast<int>(*c.key)), m.key);
}

void applySlice(const McpSequencerEditSources& s, std::uint64_t p, std::uint64_t e, const EventChanges& c,
                const EventChangeMessages& m)
{
    if (c.sliceNumber)
        require(s.service.projectSession().setSequencerEventSlice(*s.sequencer, p, e, static_cast<int>(*c.sliceNumber)),
                m.slice);
}

// Refusals the pattern engine would give without a reason, named before the gesture opens: a
// pattern full to its limit, and a pad of another group than the pattern's.
void requireRoomForAnEvent(const sequencer::Pattern& pattern)
{
    // Counted over the phrases of every pad, because the limit belongs to the pattern and not to
    // one pad.
    std::size_t events = 0;
    for (const auto& phrase : pattern.padPhrases)
        events += phrase.events.size();
    constexpr auto most = sequencer::SequencerPatternEngine::maximumEventsPerPattern;
    // Equality is refused too, since the new event would be one too many: with a limit of N, a
    // pattern of N - 1 events still has room and one of N has not.
    if (events >= static_cast<std::size_t>(most))
        throw ToolError("The pattern holds " + std::to_string(most) + " events, the most a pattern can hold.");
}

void requirePadOfThePatternsGroup(const sequencer::Pattern& pattern, const PadAddress& pad)
{
    // The pattern counts groups from 0 and the tools count from 1. A pattern with groupIndex 2
    // belongs to group 3, so a pad of group 2 is refused.
    const auto patternGroup = static_cast<int>(pattern.groupIndex) + 1;
    if (pad.groupIndex != patternGroup)
        throw ToolError((pad.label() + " is outside the pattern's group, " + groupLabel(patternGroup)).toStdString());
}

// Step names count from 1: index 0 gives "01", index 9 gives "10", and index 99 gives "100", as
// padding does not shorten.
juce::String twoDigitStep(std::int64_t stepIndex)
{
    return juce::String(stepIndex + 1).paddedLeft('0', 2);
}

} // namespace

// Fills what the call leaves out: velocity 100, key 60, the caller's length, and 0 for nudge, pan
// and slice. The ranges fit the narrow member types, for example pan -100..100 in a signed byte.
// readEventChanges reads the same arguments with the same ranges, so a range altered in one place
// has to be altered in the other.
sequencer::PadEventDefaults eventDefaultsFromArgs(const juce::var& arguments, std::int64_t defaultLengthTicks)
{
    sequencer::PadEventDefaults defaults;
    defaults.velocity = static_cast<std::uint8_t>(optionalValue(arguments, "velocity", 1, 127).value_or(100));
    defaults.key = static_cast<std::uint8_t>(optionalValue(arguments, "key", 0, 127).value_or(60));
    defaults.lengthTicks = optionalValue(arguments, "lengthTicks", 1, std::numeric_limits<std::int32_t>::max())
                               .value_or(defaultLengthTicks);
    defaults.nudgePercent = static_cast<std::int8_t>(optionalValue(arguments, "nudgePercent", -30, 30).value_or(0));
    defaults.panPercent = static_cast<std::int8_t>(optionalValue(arguments, "panPercent", -100, 100).value_or(0));
    defaults.sliceNumber = static_cast<std::uint8_t>(optionalValue(arguments, "sliceNumber", 0, 64).value_or(0));
    return defaults;
}

// Answers 0 when the step holds no event, when the pad has no phrase, or when the grid has no
// width. The timing decides the rule: exact tick on a grid, nearest event otherwise.
std::uint64_t eventIdForStepIndex(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                  const sequencer::PatternMetrics& metrics, std::int64_t stepIndex)
{
    if (phrase == nullptr || metrics.gridTicks <= 0)
        return 0;

    const auto target = metrics.gridTicks * stepIndex;
    if (pattern.timing != TimingDivision::NoGrid)
    {
        // On a grid just the exact tick counts. With gridTicks 24, step 3 means tick 72, so an
        // event at tick 73 is not found. When two events share the tick, the first in the phrase
        // is taken.
        for (const auto& event : phrase->events)
            if (event.startTick == target)
                return event.eventId;
        return 0;
    }

    // Must precede the wrapping below, which needs a period of at least one tick.
    if (metrics.lengthTicks < 1 || metrics.stepCount < 1)
        return 0;
    const auto wrappedTarget = sequencer::arrangement::wrapIntoPeriod(target, metrics.lengthTicks);
    std::uint64_t nearest = 0;
    auto nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& event : phrase->events)
    {
        // Membership is settled before distance, so an event that belongs to a neighbouring step
        // cannot win, however the distances fall.
        if (freeTimingStep(event.startTick, metrics) != stepIndex)
            continue;
        const auto wrapped = sequencer::arrangement::wrapIntoPeriod(event.startTick, metrics.lengthTicks);
        const auto difference = std::llabs(wrapped - wrappedTarget);
        // Measures around the loop, so an event just before the pattern's end is close to step 0.
        // With length 384, grid 24 and an event at tick 380, the step is 0 and the difference 380,
        // but the distance is min(380, 4) = 4.
        const auto distance = std::min(difference, metrics.lengthTicks - difference);
        // Strictly smaller, so on a tie the earlier event in the phrase stays: for step 0 of a
        // 384-tick pattern, ticks 4 and 380 are both 4 away.
        if (distance < nearestDistance)
        {
            nearest = event.eventId;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Collects every event of the step, where eventIdForStepIndex picks one. Turning a step off needs
// them all, since any event left behind would keep it on. Returning copies of the ids lets the
// caller remove events without walking a list that is changing.
std::vector<std::uint64_t> freeTimingEventIdsOnStep(const sequencer::PadPhrase* phrase,
                                                    const sequencer::PatternMetrics& metrics,
                                                    std::int64_t stepIndex)
{
    std::vector<std::uint64_t> ids;
    if (phrase == nullptr)
        return ids;
    for (const auto& event : phrase->events)
        if (freeTimingStep(event.startTick, metrics) == stepIndex)
            ids.push_back(event.eventId);
    return ids;
}

namespace handlers
{

ToolHandler addPatternEvent(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto pad = readPad(arguments);
        const auto startTick = requireInt(arguments, "startTick", 0, largestToolTick);
        const auto* pattern = patterns(sources).findPattern(patternId);
        if (pattern == nullptr)
            throw ToolError("Unknown patternId");
        // Without a "lengthTicks" argument the event lasts one grid step of this pattern. The
        // pattern pointer is used up to the check on the next line and not inside the gesture.
        const auto defaults = eventDefaultsFromArgs(arguments, sequencer::patternMetrics(*pattern).gridTicks);
        requireRoomForAnEvent(*pattern);

        return runInUndoGesture(sources.service.beginSequencerEdit("Add pattern event for " + pad.label()), [&] {
            // The session answers with the new event's id, and 0 means it refused. The id is then
            // used to put the event into the answer.
            const auto eventId = sources.service.projectSession().addSequencerEvent(
                *sources.sequencer, patternId, pad.globalPadIndex(), startTick, defaults);
            require(eventId != 0, "Pattern event add was rejected");
            return patternAnswerWithEvent(sources, patternId, eventId);
        });
    };
}

ToolHandler updatePatternEvent(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto eventId = static_cast<std::uint64_t>(requireInt(arguments, "eventId", 1, largestToolId));
        const auto* pattern = patterns(sources).findPattern(patternId);
        if (pattern == nullptr || findEvent(*pattern, eventId) == nullptr)
            throw ToolError("Unknown patternId or eventId");
        // All changes are optional. A call that names none still opens the gesture and answers
        // with the event as it stands.
        const auto changes = readEventChanges(arguments, true);

        return runInUndoGesture(sources.service.beginSequencerEdit("Edit pattern event"), [&] {
            // The order is move, length, properties, slice. The first refusal throws, and the
            // changes after it are not tried.
            if (changes.startTick)
                require(sources.service.projectSession().moveSequencerEvent(*sources.sequencer, patternId, eventId,
                                                                            *changes.startTick),
                        "Pattern event move was rejected");
            applyLength(sources, patternId, eventId, changes, updateMessages);
            applyProperties(sources, patternId, eventId, changes, updateMessages);
            applySlice(sources, patternId, eventId, changes, updateMessages);
            return patternAnswerWithEvent(sources, patternId, eventId);
        });
    };
}

ToolHandler removePatternEvent(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto eventId = static_cast<std::uint64_t>(requireInt(arguments, "eventId", 1, largestToolId));
        // Neither id is looked up beforehand, so a removal the session refuses is reported from
        // inside the gesture. The answer has no "event" member because the event is gone.
        return runInUndoGesture(sources.service.beginSequencerEdit("Remove pattern event"), [&] {
            require(sources.service.projectSession().removeSequencerEvent(*sources.sequencer, patternId, eventId),
                    "Pattern event remove was rejected");
            return sources.service.patternResult(static_cast<long long>(patternId));
        });
    };
}

// Compares the wanted state with the step's event and takes one of five ways: nothing to do,
// create an event, change the existing one, switch the step off on a grid, or remove the step's
// events in free timing.
ToolHandler setStep(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto pad = readPad(arguments);
        const auto stepIndex = requireStepIndex(arguments, "stepIndex");
        const bool enabled = requireBool(arguments, "enabled");

        const auto& pattern = requirePatternNamedInMessage(sources, patternId);
        const int stepCount = patterns(sources).getPatternStepCount(patternId);
        // Indexes count from 0, so a pattern of 16 steps accepts 0 to 15 and refuses 16.
        if (stepIndex >= stepCount)
            throw ToolError("stepIndex " + std::to_string(stepIndex) + " is out of range; pattern has "
                            + std::to_string(stepCount) + " steps");

        const auto metrics = sequencer::patternMetrics(pattern);
        const auto* phrase = patterns(sources).findPadPhrase(patternId, pad.globalPadIndex());
        const bool setsProperties = namesAnyEventProperty(arguments);
        const auto stepEventId = eventIdForStepIndex(phrase, pattern, metrics, stepIndex);

        // Evaluated when called, so after an edit it reports the new generation and the steps as
        // they are then. An absent id omits "event"; id 0, used after switching off, gives an
        // empty object.
        const auto answer = [&](std::optional<std::uint64_t> eventId) {
            auto result = json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(sources.service.projectSession().getModelGeneration()) },
                  { "patternId", desktop::idVar(patternId) },
                  { "groupIndex", pad.groupIndex },
                  { "padIndex", pad.padIndex },
                  { "stepIndex", static_cast<int>(stepIndex) },
                  { "enabled", enabled },
                  { "stepCount", stepCount },
                  { "activeSteps", activeStepsNow(sources, patternId, pad.globalPadIndex(), metrics) } });
            if (eventId)
                result.getDynamicObject()->setProperty("event", eventOrEmpty(sources, patternId, *eventId));
            return result;
        };

        // Returns before any gesture when the step already has the wanted state. A step that is
        // on, enabled again with a velocity, goes on; one that is off and disabled with a velocity
        // stops here, and the velocity is not read.
        if ((stepEventId != 0) == enabled && ! (enabled && setsProperties))
            return answer(std::nullopt);

        // Both are needed: the defaults complete a new event, while the changes hold just what the
        // call named. Applying the defaults to an existing event would reset properties the call
        // did not mention, such as its velocity to 100.
        const auto defaults = eventDefaultsFromArgs(arguments, metrics.gridTicks);
        const auto changes = readEventChanges(arguments, false);
        // These checks concern adding an event, so changing or removing one is still possible in a
        // full pattern.
        if (enabled && stepEventId == 0)
        {
            requirePadOfThePatternsGroup(pattern, pad);
            requireRoomForAnEvent(pattern);
        }
        // Taken before the gesture because pattern and phrase point into engine storage that the
        // edits below may change.
        const bool freeTiming = pattern.timing == TimingDivision::NoGrid;
        const auto freeEventsOnStep = freeTimingEventIdsOnStep(phrase, metrics, stepIndex);

        return runInUndoGesture(sources.service.beginSequencerEdit("Edit steps"), [&] {
            auto& session = sources.service.projectSession();
            std::uint64_t eventId = stepEventId;
            if (enabled && stepEventId == 0)
            {
                require(session.setSequencerStepEnabled(*sources.sequencer, patternId, pad.globalPadIndex(),
                                                        static_cast<int>(stepIndex), true, defaults),
                        "Step change was rejected");
                // The session call reports acceptance and no id, so the new event is looked up by
                // its step. The test for 0 further down covers a lookup that finds nothing.
                eventId = patterns(sources).findStepEvent(patternId, pad.globalPadIndex(), static_cast<int>(stepIndex));
            }
            else if (! enabled && ! freeTiming)
            {
                require(session.setSequencerStepEnabled(*sources.sequencer, patternId, pad.globalPadIndex(),
                                                        static_cast<int>(stepIndex), false, defaults),
                        "Step change was rejected");
                eventId = 0;
            }
            else if (! enabled)
            {
                bool removed = false;
                // The removal stands before || so that it runs for each id; the other way round,
                // the first success would skip the rest. One successful removal is enough for the
                // edit to count.
                for (const auto id : freeEventsOnStep)
                    removed = session.removeSequencerEvent(*sources.sequencer, patternId, id) || removed;
                require(removed, "Step change was rejected");
                eventId = 0;
            }

            // Reached by a new event and by an existing one, which passed none of the branches
            // above and still has the id found at the start. For a new event the named values are
            // in the defaults already and are set once more here.
            if (enabled)
            {
                require(eventId != 0, "Step event was not created");
                applyProperties(sources, patternId, eventId, changes, stepMessages);
                applyLength(sources, patternId, eventId, changes, stepMessages);
                applySlice(sources, patternId, eventId, changes, stepMessages);
            }
            return answer(eventId);
        });
    };
}

ToolHandler moveStep(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto pad = readPad(arguments);
        const auto source = requireStepIndex(arguments, "sourceStepIndex");
        const auto destination = requireStepIndex(arguments, "destinationStepIndex");
        // Whole-number division gives the page: 16 and 31 are both on page 1, but 15 and 16 lie on
        // pages 0 and 1, so that move is refused although the steps are neighbours.
        if (source / 16 != destination / 16)
            throw ToolError("sourceStepIndex and destinationStepIndex must be on the same 16-step page");

        const auto& pattern = requirePatternNamedInMessage(sources, patternId);
        const int stepCount = patterns(sources).getPatternStepCount(patternId);
        if (source >= stepCount || destination >= stepCount)
            throw ToolError("Step index out of range; pattern has " + std::to_string(stepCount) + " steps");

        const auto metrics = sequencer::patternMetrics(pattern);
        // One event moves. In free timing that is the one nearest to the source step, and others
        // on the same step stay where they are.
        const auto eventId = eventIdForStepIndex(patterns(sources).findPadPhrase(patternId, pad.globalPadIndex()),
                                                 pattern, metrics, source);
        if (eventId == 0)
            throw ToolError("Source step is empty");
        // Comes after the empty test, so naming the same empty step twice is reported as an empty
        // source.
        if (source == destination)
            throw ToolError("sourceStepIndex and destinationStepIndex are the same");

        // The undo name counts steps from 1 and the answer from 0: moving index 0 to 4 reads "Move
        // step 01 to 05", while the answer holds 0 and 4.
        const auto stepName =
            "Move step " + twoDigitStep(source) + " to " + twoDigitStep(destination) + " for " + pad.label();
        return runInUndoGesture(sources.service.beginSequencerEdit(stepName), [&] {
            require(sources.service.projectSession().moveSequencerStepEvent(
                        *sources.sequencer, patternId, eventId, pad.globalPadIndex(), static_cast<int>(destination)),
                    "Step move was rejected");
            // Built after the move, so the generation and active steps are the new ones. The event
            // is looked up again under the id it had before moving.
            return json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(sources.service.projectSession().getModelGeneration()) },
                  { "patternId", desktop::idVar(patternId) },
                  { "groupIndex", pad.groupIndex },
                  { "padIndex", pad.padIndex },
                  { "sourceStepIndex", static_cast<int>(source) },
                  { "destinationStepIndex", static_cast<int>(destination) },
                  { "stepCount", stepCount },
                  { "activeSteps", activeStepsNow(sources, patternId, pad.globalPadIndex(), metrics) },
                  { "event", eventOrEmpty(sources, patternId, eventId) } });
        });
    };
}

} // namespace handlers
} // namespace nolk::mcp
