/*
 * Changes the make-up of a channel's insert chain and answers with the chain as it stands
 * afterwards. A handler checks the generation, resolves its target and reads its arguments, then
 * gives runRefusableProjectEdit a step name, a refusal text, the edit itself and a function that
 * builds the answer. The two replacements share one helper for lookup, edit and read-back.
 * References into a chain are used up before the edit runs, and the answer looks the chain up
 * again, because the edit changes what they point into.
 */
#include "mcp/tools/McpInsertChainEditHandlers.h"

#include "domain/InsertEffectType.h"
#include "domain/ProjectModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpInsertEffectDescription.h"
#include "mcp/McpMixerTargets.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpHookRequirement.h"
#include "mcp/tools/McpInsertEntryLookup.h"
#include "mcp/tools/McpRefusableProjectEdit.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

#include <functional>
#include <string>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
// Only a first bound for "insertIndex", applied before a chain is at hand; the handlers then
// compare the slot with the size of the chain it goes into.
constexpr std::int64_t largestSlot = largestToolId;

// An unknown id and a known type that may not be assigned fail with the same message, so the agent
// can't tell the two apart.
domain::InsertEffectType requireAssignableType(const juce::var& arguments)
{
    const auto id = requireString(arguments, "effectType").toStdString();
    const auto type = domain::insertEffectTypeFromId(id);
    if (! type.has_value() || ! domain::isAssignableInsertEffectType(*type))
        throw ToolError("effectType is not assignable");
    return *type;
}

juce::String typeLabel(domain::InsertEffectType type)
{
    return platform::upperCaseText(juce::String(std::string(domain::insertEffectDisplayName(type))));
}

juce::String insertLabel(const domain::InsertEffectState& entry)
{
    return platform::upperCaseText(insertEffectDisplayLabel(entry));
}

std::string requireEffectId(const juce::var& arguments)
{
    return requireString(arguments, "effectId").toStdString();
}

// The refusal of an edit that would make one more insert active names the project's limit when
// the project already holds as many active inserts as it may: the session refuses it for that.
std::string rejectionOf(const DesktopMcpService& service, const char* rejection, bool activatesAnInsert)
{
    // Callers evaluate this before the edit starts, so the count is that of the project as the
    // edit will find it.
    constexpr int limit = runtime::ProjectSession::maximumActiveInsertEffects;
    // One below the limit there is still room for another active insert, so a refusal there must
    // have another cause and keeps its plain text. The same holds for an edit that activates
    // nothing, even in a full project.
    if (! activatesAnInsert || domain::activeInsertEffectCount(service.projectSession().getProject()) < limit)
        return rejection;
    return std::string(rejection) + ": the project already holds " + std::to_string(limit)
           + " active inserts, the most it may have; bypass or remove one first";
}

// The insert now at `position`, or the read-back failure.
juce::var insertAt(const DesktopMcpService& service, const runtime::MixerInsertTarget& target, int position,
                   const char* failure)
{
    // The chain is looked up anew because this runs after the edit. The bounds test covers a chain
    // that came out shorter than expected, where indexing would read past its end.
    const auto& chain = requireInsertChain(service, target);
    if (position < 0 || position >= static_cast<int>(chain.effects.size()))
        throw ToolError(failure);
    return insertEffectVar(chain.effects[static_cast<std::size_t>(position)]);
}

// The replacement edits share their lookup and their answer.
juce::var replaceAtSamePosition(DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                                const std::string& effectId, const juce::String& newLabel, const char* rejection,
                                const char* readBackFailure,
                                const std::function<bool(runtime::ProjectSession&)>& replace)
{
    // Both lookups throw before any edit begins, so a wrong target or id leaves no undo step
    // behind.
    const auto& chain = requireInsertChain(service, target);
    const auto position = requireInsertPosition(chain, effectId);
    const auto& replaced = chain.effects[static_cast<std::size_t>(position)];
    // The name must be put together now: `replaced` refers into the chain, and after the edit that
    // place belongs to the new insert.
    const auto stepName = "Change " + insertLabel(replaced) + " insert to " + newLabel + " on " + targetLabel(target);
    // The replacement is active: one more than before when the replaced entry was bypassed.
    return runRefusableProjectEdit(
        service, stepName, rejectionOf(service, rejection, ! replaced.isActive()),
        [&] { return replace(service.projectSession()); },
        [&] {
            // The new insert is found by its position, since `effectId` names the one that was
            // replaced. Replacing the insert at position 1 of three therefore reads back position
            // 1.
            const auto replacement = insertAt(service, target, position, readBackFailure);
            return insertChainResultWith(service, target,
                                         { { "replacedEffectId", juce::String(effectId) },
                                           { "insertIndex", position },
                                           { "replacementEffect", replacement } });
        });
}
} // namespace

ToolHandler addInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto type = requireAssignableType(arguments);
        // A target without a chain counts as zero inserts here instead of failing, which leaves it
        // to the session to accept or refuse the add.
        const auto* chain = service.projectSession().insertChainFor(target);
        const auto countBefore = chain != nullptr ? static_cast<int>(chain->effects.size()) : 0;

        return runRefusableProjectEdit(
            service, "Add " + typeLabel(type) + " insert to " + targetLabel(target),
            rejectionOf(service, "Insert add was rejected", true),
            [&] { return service.projectSession().addInsertEffect(target, type); },
            [&] {
                // The chain must have grown before its last entry is taken as the new insert. With
                // two inserts before, three must be there now and the one at index 2 is reported;
                // without growth, back() would name an older insert or read an empty chain.
                const auto& after = requireInsertChain(service, target);
                if (static_cast<int>(after.effects.size()) <= countBefore)
                    throw ToolError("Insert was added but could not be read back");
                return insertChainResultWith(service, target,
                                             { { "addedEffect", insertEffectVar(after.effects.back()) } });
            });
    };
}

ToolHandler reorderInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto effectId = requireEffectId(arguments);
        const auto slot = static_cast<int>(requireInt(arguments, "insertIndex", 0, largestSlot));

        const auto& chain = requireInsertChain(service, target);
        // A slot equal to the chain's size is valid, as it is the gap after the last insert.
        if (slot > static_cast<int>(chain.effects.size()))
            throw ToolError("insertIndex is outside this insert chain");
        const auto position = requireInsertPosition(chain, effectId);
        // Slots count gaps, not inserts. In a chain A, B, C, B has position 1, and gaps 1 and 2
        // both touch it, so neither moves it; gap 0 lies before A and gap 3 after C. The plain
        // chain is returned without an undo step, and without the "movedEffectId" and
        // "insertIndex" members of a real move.
        if (slot == position || slot == position + 1)
            return service.insertChainResult(target);

        // The label is read while `chain` still has the insert at its old position; the move may
        // put another one there.
        const auto stepName = "Reorder " + insertLabel(chain.effects[static_cast<std::size_t>(position)])
                              + " insert on " + targetLabel(target);
        return runRefusableProjectEdit(
            service, stepName, "Insert reorder was rejected",
            [&] { return service.projectSession().moveInsertEffect(target, effectId, slot); },
            [&] {
                // "insertIndex" repeats the gap that was asked for, not the resulting position:
                // moving A of A, B, C to the end reports 3, though the last position is 2.
                return insertChainResultWith(service, target,
                                             { { "movedEffectId", juce::String(effectId) }, { "insertIndex", slot } });
            });
    };
}

ToolHandler duplicateInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto source = service.requireMixerTargetProperty(arguments, "sourceTarget");
        const auto destination = service.requireMixerTargetProperty(arguments, "destinationTarget");
        // Copies within one chain are refused here, before the effect id and the slot are even
        // read.
        if (source == destination)
            throw ToolError("sourceTarget and destinationTarget are the same; use nolk_reorder_insert");
        const auto effectId = requireEffectId(arguments);
        const auto slot = static_cast<int>(requireInt(arguments, "insertIndex", 0, largestSlot));

        const auto& session = service.projectSession();
        const auto* sourceChain = session.insertChainFor(source);
        const auto* destinationChain = session.insertChainFor(destination);
        // Both chains are tested before either is used below, since the slot check reads the
        // destination and the id lookup reads the source.
        if (sourceChain == nullptr || destinationChain == nullptr)
            throw ToolError("Source or destination has no insert chain");
        if (slot > static_cast<int>(destinationChain->effects.size()))
            throw ToolError("insertIndex is outside the destination insert chain");
        // The lookup that returns -1 is used so that the message can name "sourceTarget";
        // requireInsertPosition would speak of "target", an argument this tool does not have.
        const auto position = insertPosition(*sourceChain, effectId);
        if (position < 0)
            throw ToolError("Unknown effectId for sourceTarget");

        const auto& duplicated = sourceChain->effects[static_cast<std::size_t>(position)];
        // The step name counts from one, so slot 0 reads "at position 1", while the answer's
        // "insertIndex" stays zero-based.
        const auto stepName = "Duplicate " + insertLabel(duplicated) + " insert from " + targetLabel(source) + " to "
                              + targetLabel(destination) + " at position " + juce::String(slot + 1);
        // A copy of a bypassed insert adds no active one, so the limit is mentioned only when the
        // source insert is active.
        return runRefusableProjectEdit(
            service, stepName, rejectionOf(service, "Insert duplicate was rejected", duplicated.isActive()),
            [&] { return service.projectSession().duplicateInsertEffect(source, effectId, destination, slot); },
            [&] {
                auto result = insertChainResultWith(service, destination,
                                                    { { "sourceTarget", mixerTargetVar(source) },
                                                      { "sourceEffectId", juce::String(effectId) },
                                                      { "insertIndex", slot } });
                // The copy is expected at the slot itself. If the chain is too short for that, the
                // answer merely lacks "duplicatedEffect"; the add handler throws in the same case.
                const auto& after = requireInsertChain(service, destination);
                if (slot < static_cast<int>(after.effects.size()))
                    result.getDynamicObject()->setProperty(
                        "duplicatedEffect", insertEffectVar(after.effects[static_cast<std::size_t>(slot)]));
                return result;
            });
    };
}

ToolHandler setInsertBypass(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto effectId = requireEffectId(arguments);
        const auto& chain = requireInsertChain(service, target);
        const auto position = requireInsertPosition(chain, effectId);
        const auto& entry = chain.effects[static_cast<std::size_t>(position)];
        // An absent "bypassed" flips the present state. The result is fixed here, before the edit,
        // so the edit, the step name and the answer agree on one value.
        const bool bypassed =
            hasArgument(arguments, "bypassed") ? requireBool(arguments, "bypassed") : ! entry.bypassed;

        // Shared by both outcomes. The chain is read when this is called, not when it is defined,
        // so after an edit it shows the new state.
        const auto answer = [&](bool changed) {
            return insertChainResultWith(
                service, target,
                { { "changed", changed }, { "effectId", juce::String(effectId) }, { "bypassed", bypassed } });
        };
        // Asking for the state the insert already has counts as success with "changed" false, and
        // it adds no undo step.
        if (bypassed == entry.bypassed)
            return answer(false);

        const auto stepName =
            juce::String(bypassed ? "Bypass " : "Enable ") + insertLabel(entry) + " insert on " + targetLabel(target);
        // Only enabling can run into the limit on active inserts, hence the negation: a refused
        // bypass keeps the plain text.
        return runRefusableProjectEdit(
            service, stepName, rejectionOf(service, "Insert bypass change was rejected", ! bypassed),
            [&] { return service.projectSession().setInsertEffectBypassed(target, effectId, bypassed); },
            [&] { return answer(true); });
    };
}

ToolHandler removeInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto effectId = requireEffectId(arguments);
        const auto& chain = requireInsertChain(service, target);
        const auto& entry = chain.effects[static_cast<std::size_t>(requireInsertPosition(chain, effectId))];
        // The description is taken before the edit, because afterwards the insert is gone from the
        // chain and `entry` no longer refers to it.
        const auto removed = insertEffectVar(entry);

        return runRefusableProjectEdit(
            service, "Remove " + insertLabel(entry) + " insert from " + targetLabel(target),
            "Insert remove was rejected", [&] { return service.projectSession().removeInsertEffect(target, effectId); },
            [&] {
                return insertChainResultWith(
                    service, target, { { "removedEffectId", juce::String(effectId) }, { "removedEffect", removed } });
            });
    };
}

ToolHandler replaceInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto effectId = requireEffectId(arguments);
        const auto type = requireAssignableType(arguments);
        // The type has been checked by now, so the helper only has to find the insert and run the
        // edit. The lambda borrows these locals and is called within this call.
        return replaceAtSamePosition(
            service, target, effectId, typeLabel(type), "Insert replace was rejected",
            "Insert was replaced but could not be read back",
            [&](runtime::ProjectSession& session) { return session.replaceInsertEffect(target, effectId, type); });
    };
}

ToolHandler replaceExternalPluginInsert(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        // The hook test comes before the generation check here, so a desktop without the hook
        // reports "unavailable" even to a stale call.
        const auto& effectPlugins =
            requireHook(service.getCallbacks().effectPlugins, desktop::unavailableHook::effectPlugins);
        service.requireFreshGeneration(arguments);
        const auto target = service.requireMixerTarget(arguments);
        const auto effectId = requireEffectId(arguments);
        // Only a plug-in of the desktop's own list may load; the agent's object picks it.
        const auto plugin = requireExternalPluginObject(arguments, effectPlugins());
        // Label and edit both use the checked descriptor, which is the host's own with a few
        // fields from the agent's object, and not the object as it was sent.
        return replaceAtSamePosition(service, target, effectId, platform::upperCaseText(desktop::instrumentDisplayName(plugin)),
                                     "External insert replace was rejected",
                                     "External insert was replaced but could not be read back",
                                     [&](runtime::ProjectSession& session) {
                                         return session.replaceExternalPluginInsert(target, effectId, plugin);
                                     });
    };
}

} // namespace nolk::mcp::handlers
