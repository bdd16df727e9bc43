/*
 * Answers queries about insert effects and writes one normalized value into a built-in effect. The
 * queries read the domain tables, the host's plug-in hook or a channel's chain and change nothing.
 * The two writing tools differ just in how they pick a slot: each reads its arguments, then hands
 * a finder to setParam, which locates the insert, resolves the slot against that effect's layout
 * and makes the edit as one undo step. The finder runs late because the layout is unknown until
 * the insert's type is known. Handlers hold the service by reference, so it must outlive them.
 */
#include "mcp/tools/McpInsertParameterHandlers.h"

#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpInsertEffectDescription.h"
#include "mcp/McpJson.h"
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

#include <algorithm>
#include <cmath>
#include <functional>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
// Measured on the 0..1 scale. With 0.5 stored, a request for 0.50005 counts as unchanged, while
// 0.5002 goes through as an edit.
constexpr float unchangedParamTolerance = 0.0001f;

juce::String effectText(std::string_view value)
{
    // A string_view need not end in a null character, so its text goes through std::string before
    // JUCE reads it as a C string.
    return juce::String(std::string(value));
}

// Used for the names in undo step titles; the JSON answers keep the original case.
juce::String upper(std::string_view value)
{
    return platform::upperCaseText(effectText(value));
}

juce::var effectPluginVar(const domain::ExternalPluginInsertState& plugin)
{
    // The std::string fields go through utf8Text so that names outside ASCII survive the change to
    // juce::String.
    const auto string = [](const std::string& value) { return desktop::utf8Text(value); };
    // The stored sharedInstanceId and the derived effectiveInstanceId are separate keys, so a
    // caller can tell what the plug-in record holds from the key computed for it.
    return json::object({ { "name", string(plugin.name) },
                          { "displayName", desktop::instrumentDisplayName(plugin) },
                          { "descriptiveName", string(plugin.descriptiveName) },
                          { "formatName", string(plugin.formatName) },
                          { "identifier", string(plugin.identifier) },
                          { "fileOrIdentifier", string(plugin.fileOrIdentifier) },
                          { "manufacturerName", string(plugin.manufacturerName) },
                          { "category", string(plugin.category) },
                          { "version", string(plugin.version) },
                          { "stateBase64", string(plugin.stateBase64) },
                          { "sharedInstanceId", string(plugin.sharedInstanceId) },
                          { "effectiveInstanceId", desktop::effectiveInstanceId(plugin) },
                          { "padNoteMidi", plugin.padNoteMidi },
                          { "uniqueId", plugin.uniqueId },
                          { "deprecatedUid", plugin.deprecatedUid } });
}

// The arguments both parameter tools share, and how each finds its slot in the layout.
struct ParamRequest
{
    // Both fields are checked for presence and form when the handler builds the request. Whether
    // the effect exists on that target is left to setParam.
    runtime::MixerInsertTarget target;
    std::string effectId;
};

using SlotFinder = std::function<int(const domain::InsertEffectParamLayout& layout)>;

// The insert and its slot, then either the answer for a value already in place or the edit as
// one step.
juce::var setParam(DesktopMcpService& service, const ParamRequest& request, const char* toolName,
                   const SlotFinder& findSlot, float normalized)
{
    // A missing chain reads as an unknown insert here.
    const auto* chain = service.projectSession().insertChainFor(request.target);
    // A null chain turns into -1, so the throw below also guards the later use of chain->effects.
    const auto position = chain != nullptr ? insertPosition(*chain, request.effectId) : -1;
    if (position < 0)
        throw ToolError("Unknown effectId for target");
    // Taken by value on purpose: the step name and the answer still need the type once the edit
    // has run, when a reference into the chain might no longer hold.
    const auto entry = chain->effects[static_cast<std::size_t>(position)];
    if (! entry.isInternal())
        throw ToolError(std::string(toolName) + " only supports internal insert effects");

    // The layout is looked up by built-in type, which is why external inserts have to be turned
    // away first.
    const auto layout = domain::insertEffectParamLayout(entry.type);
    // The index is used below on both params and slots without another check, so a finder must
    // throw when it has no valid slot and may not return a marker such as -1.
    const auto paramIndex = findSlot(layout);
    const auto stored = entry.params[static_cast<std::size_t>(paramIndex)];
    // A value already in place changes nothing, so it makes no undo step either.
    if (std::abs(stored - normalized) <= unchangedParamTolerance)
        return service.insertChainResult(request.target);

    // Reads "Change <PARAMETER> for <EFFECT> insert on <target>". It is built after the unchanged
    // check, since a value already in place needs no step.
    const auto stepName = "Change " + upper(layout.slots[static_cast<std::size_t>(paramIndex)].name) + " for "
                          + upper(domain::insertEffectDisplayName(entry.type)) + " insert on "
                          + targetLabel(request.target);
    // Both lambdas capture by reference, so they must run before this call returns. The first
    // reports whether the session took the value, the second builds the answer.
    return runRefusableProjectEdit(
        service, stepName, "Insert parameter change was rejected",
        [&] {
            return service.projectSession().setInsertEffectParam(request.target, request.effectId, paramIndex,
                                                                 normalized);
        },
        [&] {
            // "changedParam" carries the requested value, not one read back from the chain.
            return insertChainResultWith(
                service, request.target,
                { { "changedParam", insertParamInfoVar(entry.type, paramIndex, normalized) } });
        });
}

int slotCount(const domain::InsertEffectParamLayout& layout)
{
    // Keeps a layout's count within the slot array, so loops up to this number can index slots
    // directly. A negative count becomes 0 and the effect then shows no parameters.
    return std::clamp(layout.count, 0, domain::insertEffectParamSlotCount);
}
} // namespace

// Needs no service, as it reads the domain tables alone. Each parameter is described at its
// default value, because there is no insert whose current value could be shown.
juce::var internalEffectTypesResult()
{
    juce::Array<juce::var> types;
    for (const auto type : domain::assignableInsertEffectTypes())
    {
        const auto layout = domain::insertEffectParamLayout(type);
        // The clamped count drives the loop and is also reported as "paramCount", so that number
        // equals the length of "params".
        const auto count = slotCount(layout);
        juce::Array<juce::var> params;
        for (int index = 0; index < count; ++index)
            params.add(insertParamInfoVar(type, index, layout.slots[static_cast<std::size_t>(index)].defaultValue));
        types.add(json::object({ { "effectType", effectText(domain::insertEffectTypeId(type)) },
                                 { "displayName", effectText(domain::insertEffectDisplayName(type)) },
                                 { "paramCount", count },
                                 { "params", juce::var(std::move(params)) } }));
    }
    return json::object({ { "ok", true }, { "effectTypes", juce::var(std::move(types)) } });
}

ToolHandler getInternalEffectTypes()
{
    return [](const juce::var&) { return internalEffectTypesResult(); };
}

// The hook is looked up when the tool runs, not when the handler is made, so the list reflects the
// callbacks in place at that moment. A missing hook is an error here, whereas an empty list is a
// normal answer.
ToolHandler getExternalInsertPlugins(DesktopMcpService& service)
{
    return [&service](const juce::var&) {
        const auto& effectPlugins =
            requireHook(service.getCallbacks().effectPlugins, desktop::unavailableHook::effectPlugins);
        juce::Array<juce::var> plugins;
        for (const auto& plugin : effectPlugins())
            plugins.add(effectPluginVar(plugin));
        return json::object({ { "ok", true }, { "plugins", juce::var(std::move(plugins)) } });
    };
}

ToolHandler getInsertChain(DesktopMcpService& service)
{
    // Reading needs a valid mixer target but no generation check, so a client can call this to
    // catch up with the project.
    return [&service](const juce::var& arguments) {
        return service.insertChainResult(service.requireMixerTarget(arguments));
    };
}

ToolHandler setInsertParam(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        // Comes before the other arguments are read, so a call refused here has touched nothing.
        service.requireFreshGeneration(arguments);
        // Braced initialisation runs left to right, so a bad target is reported before a bad
        // effectId.
        const ParamRequest request{ service.requireMixerTarget(arguments),
                                    requireString(arguments, "effectId").toStdString() };
        // The 0..4 bound holds for whatever effect is named; the effect's own limit is applied by
        // the finder. For an effect with three slots, 3 passes here and is refused there.
        const auto paramIndex = static_cast<int>(requireInt(arguments, "paramIndex", 0, 4));
        const auto normalized = static_cast<float>(requireDouble(arguments, "normalized", 0.0, 1.0));
        return setParam(
            service, request, "nolk_set_insert_param",
            [paramIndex](const domain::InsertEffectParamLayout& layout) {
                if (paramIndex >= slotCount(layout))
                    throw ToolError("paramIndex is outside this effect's parameter layout");
                return paramIndex;
            },
            normalized);
    };
}

ToolHandler setInternalEffectParam(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const ParamRequest request{ service.requireMixerTarget(arguments),
                                    requireString(arguments, "effectId").toStdString() };
        const auto paramName = requireString(arguments, "paramName");
        // The given name is normalized once here and compared with each slot's normalized name, so
        // a caller may send back a paramId as well as a displayed name.
        const auto paramId = normalizedParamId(paramName.toStdString());
        const auto normalized = static_cast<float>(requireDouble(arguments, "normalized", 0.0, 1.0));
        // Capturing by reference works because setParam runs the finder before it returns and does
        // not keep it.
        return setParam(
            service, request, "nolk_set_internal_effect_param",
            [&](const domain::InsertEffectParamLayout& layout) {
                // The lowest matching slot wins, and both kinds of match are tried on a slot
                // before the next one. A match by id in slot 1 therefore beats an exact name in
                // slot 2.
                for (int index = 0; index < slotCount(layout); ++index)
                {
                    const auto name = layout.slots[static_cast<std::size_t>(index)].name;
                    if (effectText(name).equalsIgnoreCase(paramName) || normalizedParamId(name) == paramId)
                        return index;
                }
                throw ToolError("Unknown paramName for this effect: " + paramName.toStdString());
            },
            normalized);
    };
}

} // namespace nolk::mcp::handlers
