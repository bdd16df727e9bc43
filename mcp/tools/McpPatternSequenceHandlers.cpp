/*
 * Builds the tool handlers that create, edit, clear and delete patterns, work on single pad
 * phrases, and place patterns in sequences. A handler checks the call's generation, reads its
 * arguments through the bounded readers below, then makes its session calls inside
 * runInUndoGesture, where a failed require ends the edit before an answer is built. Tools count
 * groups and pads from 1 while the session calls take 0-based indexes, so the conversion happens
 * on the way to the session. Creating and updating a pattern share one settings request and one
 * routine that applies it.
 */
#include "mcp/tools/McpPatternSequenceHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpToolArguments.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpPatternEditChecks.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/TimeSignature.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace nolk::mcp
{

// The comparison is exact once the text is trimmed and lowercased: " 1/8T " becomes "1/8t" and
// gives EighthTriplet, while "1/8 t" keeps its inner space, matches no row and ends in the
// ToolError.
sequencer::TimingDivision requireTimingDivision(const juce::var& arguments, const juce::String& name)
{
    using sequencer::TimingDivision;
    // The row count is part of the type: eight grids with a word and a label each make 16, and
    // three words for NoGrid make 19. A new spelling needs the count raised with it, since a count
    // larger than the list would leave rows whose text is a null pointer.
    static const std::array<std::pair<const char*, TimingDivision>, 19> texts { {
        { "quarter", TimingDivision::Quarter },
        { "1/4", TimingDivision::Quarter },
        { "quarter_triplet", TimingDivision::QuarterTriplet },
        { "1/4t", TimingDivision::QuarterTriplet },
        { "eighth", TimingDivision::Eighth },
        { "1/8", TimingDivision::Eighth },
        { "eighth_triplet", TimingDivision::EighthTriplet },
        { "1/8t", TimingDivision::EighthTriplet },
        { "sixteenth", TimingDivision::Sixteenth },
        { "1/16", TimingDivision::Sixteenth },
        { "sixteenth_triplet", TimingDivision::SixteenthTriplet },
        { "1/16t", TimingDivision::SixteenthTriplet },
        { "thirty_second", TimingDivision::ThirtySecond },
        { "1/32", TimingDivision::ThirtySecond },
        { "thirty_second_triplet", TimingDivision::ThirtySecondTriplet },
        { "1/32t", TimingDivision::ThirtySecondTriplet },
        { "no", TimingDivision::NoGrid },
        { "none", TimingDivision::NoGrid },
        { "off", TimingDivision::NoGrid },
    } };

    const auto text = requireString(arguments, name).trim().toLowerCase();
    for (const auto& [accepted, division] : texts)
        if (text == accepted)
            return division;

    throw ToolError("timing must be no, quarter, quarter_triplet, eighth, eighth_triplet, sixteenth, "
                    "sixteenth_triplet, thirty_second, thirty_second_triplet, or the engine labels NO, 1/4, 1/4t, "
                    "1/8, 1/8t, 1/16, 1/16t, 1/32, 1/32t");
}

namespace
{
using desktop::runInUndoGesture;
using detail::require;
using detail::requirePatternId;

// Only the wording lives here; isValidSignature decides which pairs pass, so a change to the
// accepted signatures has to be made in both places.
constexpr const char* signatureMessage = "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8";

// An absent argument gives nullopt, which later means "leave this setting alone", whereas a
// present one still has to pass the bounds. Both bounds are ints, so a value within them survives
// the cast.
std::optional<int> optionalInt(const juce::var& arguments, const char* name, int minimum, int maximum)
{
    if (! hasArgument(arguments, name))
        return std::nullopt;
    return static_cast<int>(requireInt(arguments, name, minimum, maximum));
}

// The upper bound of 99 keeps the number inside std::uint8_t, the type the sequence calls take.
std::uint8_t requireSequenceNumber(const juce::var& arguments)
{
    return static_cast<std::uint8_t>(requireInt(arguments, "sequenceNumber", 1, 99));
}

// Zero is a valid start, negative ticks are not. The value stays 64 bits wide because the session
// calls take ticks at that width.
std::int64_t requireTick(const juce::var& arguments, const char* name)
{
    return requireInt(arguments, name, 0, largestToolTick);
}

// Returns the tool's own 1-based number. Each user subtracts 1 before calling the session, so
// passing this value on unchanged would address the next group.
int requireGroupIndex(const juce::var& arguments)
{
    return static_cast<int>(requireInt(arguments, "groupIndex", 1, 8));
}

// The pad number counts within its group, so it identifies a pad only together with a group index;
// padPhraseEdit combines the two.
int requirePadIndex(const juce::var& arguments)
{
    return static_cast<int>(requireInt(arguments, "padIndex", 1, 16));
}

// Everything a create or an update may set, read in the tools' order.
struct PatternSettingsRequest
{
    // applyPatternSettings does not touch the name: creation passes it to the session's create
    // call, and an update renames the pattern itself before applying the rest.
    std::optional<juce::String> name;
    // Still 1-based as the tool sent it; applyPatternSettings subtracts 1.
    std::optional<int> groupIndex;
    std::optional<int> bars;
    std::optional<sequencer::TimingDivision> timing;
    std::optional<int> swingPercent;
    std::optional<int> humanizePercent;
    std::optional<int> probabilityPercent;
    // Either half may arrive alone, so the pair can be judged only after requestedSignature or
    // updatePattern has filled in the other half.
    std::optional<int> signatureNumerator;
    std::optional<int> signatureDenominator;

    // One half is enough to count as a signature change, because the other is then taken from a
    // fallback.
    bool namesSignature() const { return signatureNumerator.has_value() || signatureDenominator.has_value(); }
};

// Reads without changing anything, so a bad value found here costs no undo step. With several bad
// arguments, the first in this order is the one reported.
PatternSettingsRequest readPatternSettings(const juce::var& arguments)
{
    PatternSettingsRequest request;
    if (hasArgument(arguments, "name"))
        request.name = requireName(arguments, "name");
    request.groupIndex = optionalInt(arguments, "groupIndex", 1, 8);
    request.bars = optionalInt(arguments, "bars", 1, 64);
    if (hasArgument(arguments, "timing"))
        request.timing = requireTimingDivision(arguments, "timing");
    request.swingPercent = optionalInt(arguments, "swingPercent", 50, 75);
    request.humanizePercent = optionalInt(arguments, "humanizePercent", 0, 99);
    request.probabilityPercent = optionalInt(arguments, "probabilityPercent", 0, 99);
    // The range 1 to 16 is only a first filter for each half: 9 and 16 both pass here, and the
    // pair is tested separately by requireAcceptedSignature.
    request.signatureNumerator = optionalInt(arguments, "signatureNumerator", 1, 16);
    request.signatureDenominator = optionalInt(arguments, "signatureDenominator", 1, 16);
    return request;
}

// Called ahead of the gesture so that a bad pair gets the message listing the accepted signatures,
// not the general rejection that applyPatternSettings would give.
void requireAcceptedSignature(int numerator, int denominator)
{
    if (! sequencer::isValidSignature(numerator, denominator))
        throw ToolError(signatureMessage);
}

// The signature the settings give: each missing half from `fallback`.
std::pair<int, int> requestedSignature(const PatternSettingsRequest& request, std::pair<int, int> fallback)
{
    // With only numerator 3 requested and a fallback of 4/4 the result is 3/4; with neither half
    // requested it is the fallback itself.
    return { request.signatureNumerator.value_or(fallback.first),
             request.signatureDenominator.value_or(fallback.second) };
}

// Applies the present settings in order; a new pattern fills a missing signature half with 4,
// an existing one with its own.
void applyPatternSettings(const McpSequencerEditSources& sources, std::uint64_t patternId,
                          const PatternSettingsRequest& request, bool existingPattern)
{
    // Must run inside an undo gesture: each setting is its own session call, and a refusal
    // halfway, say at swing, comes after group, bars and timing have already been changed.
    // Settings without a value make no call at all.
    auto& session = sources.service.projectSession();
    auto& sequencer = *sources.sequencer;
    if (request.groupIndex)
        require(session.setSequencerPatternGroup(sequencer, patternId, *request.groupIndex - 1),
                "Pattern group change was rejected");
    if (request.bars)
        require(session.setSequencerPatternBars(sequencer, patternId, *request.bars),
                "Pattern bars change was rejected");
    if (request.timing)
        require(session.setSequencerPatternTiming(sequencer, patternId, *request.timing),
                "Pattern timing change was rejected");
    if (request.swingPercent)
        require(session.setSequencerPatternSwing(sequencer, patternId, *request.swingPercent),
                "Pattern swing change was rejected");
    if (request.humanizePercent)
        require(session.setSequencerPatternHumanize(sequencer, patternId, *request.humanizePercent),
                "Pattern humanize change was rejected");
    if (request.probabilityPercent)
        require(session.setSequencerPatternProbability(sequencer, patternId, *request.probabilityPercent),
                "Pattern probability change was rejected");
    if (request.namesSignature())
    {
        // This matches the fallback createPattern checks with before the gesture. If the two
        // differed, the pair applied could be one that was never checked.
        std::pair<int, int> fallback { 4, 4 };
        if (existingPattern)
        {
            // The pattern is looked up again here, after the earlier settings have gone through,
            // so no pointer from before those edits is relied on.
            const auto* pattern = sources.service.audioEngine().sequencerPatternEngine().findPattern(patternId);
            // A failed require has to leave the function, as the next statement dereferences the
            // pointer.
            require(pattern != nullptr, "Pattern signature change was rejected");
            fallback = { pattern->signatureNumerator, pattern->signatureDenominator };
        }
        const auto [numerator, denominator] = requestedSignature(request, fallback);
        require(session.setSequencerPatternSignature(sequencer, patternId, numerator, denominator),
                "Pattern signature change was rejected");
    }
}

// Gives null for an unknown id, which the callers turn into their own "Unknown patternId" error
// before opening a gesture.
const sequencer::Pattern* findPattern(const McpSequencerEditSources& sources, std::uint64_t patternId)
{
    return sources.service.audioEngine().sequencerPatternEngine().findPattern(patternId);
}

juce::var patternAnswer(const McpSequencerEditSources& sources, std::uint64_t patternId)
{
    return sources.service.patternResult(static_cast<long long>(patternId));
}

// A tool that names one pattern and makes one session call on it, answering its pattern.
template <typename Edit>
ToolHandler onePatternEdit(McpSequencerEditSources sources, const char* stepName, const char* rejection, Edit edit)
{
    // The handler outlives this call and keeps the two texts as bare pointers, so callers must
    // pass string literals or other storage that lasts as long. The sources and the edit are
    // copied into it.
    return [sources, stepName, rejection, edit](const juce::var& arguments) {
        // Comes first, so a call refused for its generation has had no other argument read and has
        // opened no gesture.
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        // beginSequencerEdit is evaluated as an argument, before the body runs, which is why
        // everything that can fail on bad input stands above this line. The body may capture by
        // reference because its result is returned from this same call.
        return runInUndoGesture(sources.service.beginSequencerEdit(stepName), [&] {
            require(edit(sources.service.projectSession(), *sources.sequencer, patternId), rejection);
            return patternAnswer(sources, patternId);
        });
    };
}

// A tool that names one pad's phrase in a pattern.
template <typename Edit>
ToolHandler padPhraseEdit(McpSequencerEditSources sources, const char* stepPrefix, const char* rejection,
                          const char* percentName, Edit edit)
{
    // As in onePatternEdit, the texts are held as pointers and must outlive the handler;
    // percentName may also be null.
    return [sources, stepPrefix, rejection, percentName, edit](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        const auto groupIndex = requireGroupIndex(arguments);
        const auto padIndex = requirePadIndex(arguments);
        // A null percentName marks an edit without a percentage: nothing is read and the edit
        // receives 0, which it is expected to ignore.
        const int percent = percentName != nullptr ? static_cast<int>(requireInt(arguments, percentName, 0, 99)) : 0;
        // Flattens group and pad into one 0-based index over 8 groups of 16. Group 2, pad 3 gives
        // 1 * 16 + 2 = 18, and the range runs from 0 for group 1, pad 1 to 127 for group 8, pad
        // 16.
        const int globalPadIndex = (groupIndex - 1) * 16 + (padIndex - 1);
        return runInUndoGesture(
            sources.service.beginSequencerEdit(juce::String(stepPrefix) + padLabel(groupIndex, padIndex)), [&] {
                require(edit(sources.service.projectSession(), *sources.sequencer, patternId, globalPadIndex, percent),
                        rejection);
                return patternAnswer(sources, patternId);
            });
    };
}

// A pattern clip inside a sequence, named by its lane, pattern and start.
struct SequenceClipAddress
{
    // The start is not held here, since its argument differs by tool: a move reads oldStartTick
    // and a removal reads startTick. Without it the address can fit several clips of the same
    // pattern.
    std::uint8_t sequenceNumber;
    // Kept 1-based; both users subtract 1 in the session call.
    int groupIndex;
    std::uint64_t patternId;
};

// The reads are separate statements so that their order, and with it the error reported first, is
// fixed.
SequenceClipAddress readSequenceClipAddress(const juce::var& arguments)
{
    const auto sequenceNumber = requireSequenceNumber(arguments);
    const auto groupIndex = requireGroupIndex(arguments);
    const auto patternId = requirePatternId(arguments);
    return { sequenceNumber, groupIndex, patternId };
}

} // namespace

namespace handlers
{

ToolHandler createPattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto request = readPatternSettings(arguments);
        // The missing half counts as 4 here, so numerator 3 alone is checked as 3/4, while
        // denominator 8 alone is checked as 4/8, which the signature message does not list.
        // Checking now means no pattern is created for a bad pair.
        if (request.namesSignature())
        {
            const auto [numerator, denominator] = requestedSignature(request, { 4, 4 });
            requireAcceptedSignature(numerator, denominator);
        }

        return runInUndoGesture(sources.service.beginSequencerEdit("Create PATTERN"), [&] {
            // Filled in by the session call. An id of 0 counts as failure even when the call
            // reports success, because the settings and the answer below both need a real id.
            std::uint64_t patternId = 0;
            require(sources.service.projectSession().createSequencerPattern(*sources.sequencer,
                                                                            request.name.value_or(juce::String()), patternId)
                        && patternId != 0,
                    "Pattern creation was rejected");
            // Runs in the same gesture as the creation, so a refused setting undoes the new
            // pattern too. The name is already set at this point.
            applyPatternSettings(sources, patternId, request, false);
            return patternAnswer(sources, patternId);
        });
    };
}

ToolHandler updatePattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        // This pointer serves only the existence check and the signature check below, both ahead
        // of any edit. Inside the gesture the pattern is addressed by id.
        const auto* pattern = findPattern(sources, patternId);
        if (pattern == nullptr)
            throw ToolError("Unknown patternId");

        const auto request = readPatternSettings(arguments);
        // A missing half comes from the pattern as it stands, not from 4/4. A 7/8 pattern given
        // only denominator 4 is checked as 7/4, which is not a listed signature, while a 4/4
        // pattern given only numerator 3 passes as 3/4. With neither half present no check is
        // made.
        if (request.signatureDenominator)
            requireAcceptedSignature(request.signatureNumerator.value_or(pattern->signatureNumerator),
                                     *request.signatureDenominator);
        else if (request.signatureNumerator)
            requireAcceptedSignature(*request.signatureNumerator, pattern->signatureDenominator);

        return runInUndoGesture(sources.service.beginSequencerEdit("Edit PATTERN"), [&] {
            // The rename comes first and shares the gesture with the settings, so a setting
            // refused later takes the new name back as well.
            if (request.name)
                require(sources.service.projectSession().renameSequencerPattern(*sources.sequencer, patternId,
                                                                                *request.name),
                        "Pattern rename was rejected");
            applyPatternSettings(sources, patternId, request, true);
            return patternAnswer(sources, patternId);
        });
    };
}

// An unknown patternId is not looked up beforehand; it is left to the session call, whose refusal
// gives the general rejection text.
ToolHandler duplicatePattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        return runInUndoGesture(sources.service.beginSequencerEdit("Duplicate PATTERN"), [&] {
            std::uint64_t copyId = 0;
            require(sources.service.projectSession().duplicateSequencerPattern(*sources.sequencer, patternId, copyId)
                        && copyId != 0,
                    "Pattern duplicate was rejected");
            // Answers with the copy, so the caller learns the new id; the source pattern's id is
            // the one it already sent.
            return patternAnswer(sources, copyId);
        });
    };
}

ToolHandler deletePattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        return runInUndoGesture(sources.service.beginSequencerEdit("Delete PATTERN"), [&] {
            require(sources.service.projectSession().deleteSequencerPattern(*sources.sequencer, patternId),
                    "Pattern delete was rejected");
            // The pattern no longer exists to be answered, so the whole project state is returned
            // instead.
            return sources.service.projectStateResult();
        });
    };
}

ToolHandler clearPattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto patternId = requirePatternId(arguments);
        // A missing flag means false. The presence test has to stand first, since requireBool is
        // meant for an argument that must be there.
        const bool resetDefaults = hasArgument(arguments, "resetDefaults") && requireBool(arguments, "resetDefaults");
        return runInUndoGesture(sources.service.beginSequencerEdit("Clear PATTERN"), [&] {
            auto& session = sources.service.projectSession();
            // Exactly one of the two session calls runs, as the conditional operator evaluates
            // only the chosen branch.
            require(resetDefaults ? session.clearSequencerPatternToDefaults(*sources.sequencer, patternId)
                                  : session.clearSequencerPattern(*sources.sequencer, patternId),
                    "Pattern clear was rejected");
            return patternAnswer(sources, patternId);
        });
    };
}

// The lambda only forwards to the session; generation check, id, gesture and answer all come from
// onePatternEdit.
ToolHandler doublePattern(McpSequencerEditSources sources)
{
    return onePatternEdit(std::move(sources), "Double PATTERN", "Pattern double was rejected",
                          [](runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                             std::uint64_t patternId) { return session.doubleSequencerPattern(sequencer, patternId); });
}

ToolHandler clearPadPhrase(McpSequencerEditSources sources)
{
    // The null percentName means no percentage is read, and the lambda leaves its last parameter
    // unnamed because it is always 0 here.
    return padPhraseEdit(std::move(sources), "Clear pad phrase for ", "Pad phrase clear was rejected", nullptr,
                         [](runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                            std::uint64_t patternId, int globalPadIndex, int) {
                             return session.clearSequencerPadPhrase(sequencer, patternId, globalPadIndex);
                         });
}

ToolHandler setPadPhraseProbability(McpSequencerEditSources sources)
{
    // Naming the argument makes it required: padPhraseEdit reads it with requireInt, 0 to 99,
    // instead of falling back to a default.
    return padPhraseEdit(std::move(sources), "Change PAD PROP for ", "Pad phrase probability change was rejected",
                         "probabilityPercent",
                         [](runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                            std::uint64_t patternId, int globalPadIndex, int percent) {
                             return session.setSequencerPadPhraseProbability(sequencer, patternId, globalPadIndex,
                                                                             percent);
                         });
}

ToolHandler createSequence(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        // Without a name an empty string goes to the session; a name that is present must pass
        // requireName.
        const auto name = hasArgument(arguments, "name") ? requireName(arguments, "name") : juce::String();
        return runInUndoGesture(sources.service.beginSequencerEdit("Create SEQUENCE"), [&] {
            // Starts at 0, outside the valid 1 to 99, so a call that reports success without
            // setting a number is still refused.
            std::uint8_t number = 0;
            require(sources.service.projectSession().createSequencerSequence(*sources.sequencer, name, number, false)
                        && number >= 1 && number <= 99,
                    "Sequence creation was rejected");
            return sources.service.sequenceResult(number);
        });
    };
}

ToolHandler sequenceAssignPattern(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto sequenceNumber = requireSequenceNumber(arguments);
        const auto patternId = requirePatternId(arguments);
        // Stays empty when the caller names no start, and is passed on that way, so choosing the
        // position is then up to the session. An explicit 0 is a different request.
        std::optional<std::int64_t> startTick;
        if (hasArgument(arguments, "startTick"))
            startTick = requireTick(arguments, "startTick");

        // Both existence checks stand before the gesture and give each unknown name its own
        // message; the session's refusal would not say which one was wrong.
        if (! sources.service.audioEngine().sequencerSequenceEngine().hasSequence(sequenceNumber))
            throw ToolError("Unknown sequenceNumber");
        if (findPattern(sources, patternId) == nullptr)
            throw ToolError("Unknown patternId");

        return runInUndoGesture(sources.service.beginSequencerEdit("Assign PATTERN to SEQUENCE"), [&] {
            require(sources.service.projectSession().assignSequencerPatternToSequence(
                        *sources.sequencer, sequenceNumber, patternId, startTick),
                    "Pattern assignment to sequence was rejected");
            return sources.service.sequenceResult(sequenceNumber);
        });
    };
}

ToolHandler sequenceMovePatternClip(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        // The old start completes the clip's address and the new one is its target. Sequence,
        // group and pattern stay the same, so a clip cannot change lanes through this tool.
        const auto clip = readSequenceClipAddress(arguments);
        const auto oldStartTick = requireTick(arguments, "oldStartTick");
        const auto newStartTick = requireTick(arguments, "newStartTick");
        return runInUndoGesture(sources.service.beginSequencerEdit("Move PATTERN in SEQUENCE"), [&] {
            require(sources.service.projectSession().moveSequencerPatternClipInSequence(
                        *sources.sequencer, clip.sequenceNumber, clip.groupIndex - 1, clip.patternId, oldStartTick,
                        newStartTick),
                    "Pattern clip move in sequence was rejected");
            return sources.service.sequenceResult(clip.sequenceNumber);
        });
    };
}

ToolHandler sequenceRemovePatternClip(McpSequencerEditSources sources)
{
    return [sources](const juce::var& arguments) {
        sources.service.requireFreshGeneration(arguments);
        const auto clip = readSequenceClipAddress(arguments);
        // Together with the address this singles out one clip; other clips of the same pattern at
        // other ticks are not named by the call.
        const auto startTick = requireTick(arguments, "startTick");
        return runInUndoGesture(sources.service.beginSequencerEdit("Remove PATTERN from SEQUENCE"), [&] {
            require(sources.service.projectSession().removeSequencerPatternClipFromSequence(
                        *sources.sequencer, clip.sequenceNumber, clip.groupIndex - 1, clip.patternId, startTick),
                    "Pattern clip removal from sequence was rejected");
            return sources.service.sequenceResult(clip.sequenceNumber);
        });
    };
}

} // namespace handlers
} // namespace nolk::mcp
