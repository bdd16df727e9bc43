/*
 * Turns insert effects into JSON values for agents. A chain is described effect by effect, and
 * each effect parameter by parameter: built-in effects take names, defaults and readouts from the
 * layout of their type, while hosted plug-ins get numbered generic entries. Parameter ids are
 * derived from the slot names by the same normalization that is available to callers.
 */
#include "mcp/McpInsertEffectDescription.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"
#include "domain/InsertEffectParamLayout.h"
#include "mcp/McpJson.h"

#include <algorithm>

namespace nolk::mcp
{

juce::var insertEffectVar(const domain::InsertEffectState& state)
{
    const auto layout = domain::insertEffectParamLayout(state.type);
    // The layout's count is capped at the number of stored slots, so the index stays within
    // state.params.
    const auto count = state.isInternal() ? std::min(layout.count, domain::insertEffectParamSlotCount)
                                          : domain::insertEffectParamSlotCount;
    juce::Array<juce::var> params;

    for (int index = 0; index < count; ++index)
    {
        const auto value = state.params[static_cast<std::size_t>(index)];
        // Names count from one while the index counts from zero: index 0 gives "param-1" and
        // "Param 1".
        const auto number = juce::String(index + 1);

        if (state.isInternal())
            params.add(insertParamInfoVar(state.type, index, value));
        else
            params.add(json::object({ { "index", index },
                                      { "paramId", "param-" + number },
                                      { "name", "Param " + number },
                                      { "normalized", static_cast<double>(value) } }));
    }

    return json::object({ { "effectId", juce::String(state.id) },
                          { "kind", state.isInternal() ? "internal" : "external_plugin" },
                          { "type", juce::String(std::string(domain::insertEffectTypeId(state.type))) },
                          { "displayName", insertEffectDisplayLabel(state) },
                          { "bypassed", state.bypassed },
                          { "params", juce::var(std::move(params)) } });
}

juce::var insertParamInfoVar(domain::InsertEffectType type, int index, float value)
{
    const auto layout = domain::insertEffectParamLayout(type);
    // An index outside the slots yields a default slot instead of reading past the layout's array.
    const auto slot = index >= 0 && index < domain::insertEffectParamSlotCount
                          ? layout.slots[static_cast<std::size_t>(index)]
                          : domain::InsertEffectParamSlot {};
    // Both the number and the readout use the clamped value, so they agree even when the stored
    // one is out of range.
    const auto clamped = audio::kvist::clampedInsertParamValue(value);

    return json::object({ { "index", index },
                          { "paramId", normalizedParamId(slot.name) },
                          { "name", juce::String(std::string(slot.name)) },
                          { "normalized", static_cast<double>(clamped) },
                          { "defaultNormalized", static_cast<double>(slot.defaultValue) },
                          { "readout", audio::kvist::formatInsertParamValue(type, index, clamped) } });
}

juce::String insertEffectDisplayLabel(const domain::InsertEffectState& state)
{
    if (state.isInternal())
        return juce::String(std::string(domain::insertEffectDisplayName(state.type)));

    // The order is the preference: the first text that is not empty wins.
    for (const auto* text : { &state.plugin.descriptiveName, &state.plugin.name, &state.plugin.identifier })
        if (! text->empty())
            return juce::String(*text);

    return "External Plugin";
}

juce::String normalizedParamId(std::string_view name)
{
    const auto trimmed = juce::String(std::string(name)).trim().toLowerCase();
    juce::String id;

    // A separator is added only after a kept character, so runs collapse and none leads: "Mix /
    // Dry" gives "mix-dry". Letters outside a to z count as separators too.
    for (const auto character : trimmed)
    {
        if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9'))
            id += juce::String::charToString(character);
        else if (id.isNotEmpty() && ! id.endsWithChar('-'))
            id += "-";
    }

    // A trailing separator can remain when the name ends in a symbol: "Gain %" has become "gain-"
    // here and ends as "gain".
    while (id.endsWithChar('-'))
        id = id.dropLastCharacters(1);
    return id;
}

juce::var insertChainVar(const domain::InsertEffectChain& chain)
{
    juce::Array<juce::var> items;
    for (const auto& effect : chain.effects)
        items.add(insertEffectVar(effect));
    return juce::var(std::move(items));
}

} // namespace nolk::mcp
