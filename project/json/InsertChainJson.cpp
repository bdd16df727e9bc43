/*
 * Converts insert chains and hosted plug-in states to JSON and back. A chain is handled insert by
 * insert, and each insert takes one of two forms: a built-in effect with a type and parameters, or
 * a hosted plug-in with a nested state. Reading drops an unusable insert alone and keeps the order
 * of the rest. One counter runs through the reading of a chain to number the ids it has to
 * generate. The plug-in converters also serve owners outside a chain.
 */
#include "project/json/InsertChainJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace nolk::project
{
namespace
{
using domain::ExternalPluginInsertState;
using domain::InsertEffectChain;
using domain::InsertEffectKind;
using domain::InsertEffectState;
using domain::InsertEffectType;

// The first word belongs under "kind" and the second under "type"; the second also ends the ids
// generated for hosted plug-ins.
constexpr const char* externalPluginKindWord = "externalPlugin";
constexpr const char* externalPluginTypeWord = "external-plugin";

// NaN becomes 0, so a damaged value never reaches the file as null.
float clampedToUnit(float value)
{
    // Comparisons with NaN are false, so it takes the same branch as a negative value; 1.7 becomes
    // 1.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

juce::var serializeInsert(const InsertEffectState& insert)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "id", jsonText(insert.id));
    setJsonProperty(object, "bypassed", jsonFlag(insert.bypassed));

    if (insert.isExternalPlugin())
    {
        // Both words are written, although either one is enough for deserializeInsert.
        setJsonProperty(object, "kind", jsonText(externalPluginKindWord));
        setJsonProperty(object, "type", jsonText(externalPluginTypeWord));
        setJsonProperty(object, "plugin", serializeExternalPlugin(insert.plugin));
        // Returns before the parameters, which are not stored for a hosted plug-in.
        return object;
    }

    setJsonProperty(object, "type", jsonText(std::string(domain::insertEffectTypeId(insert.type))));

    juce::Array<juce::var> params;

    // Clamps the written copy only; the insert in memory keeps its values.
    for (const float value : insert.params)
        params.add(jsonDouble(clampedToUnit(value)));

    setJsonProperty(object, "params", juce::var(params));
    return object;
}

// The counter belongs to the chain and moves only when an id is missing, so it numbers generated
// ids and not positions. Three hosted plug-ins with the ids "a", none and none get "a",
// "insert-1-external-plugin" and "insert-2-external-plugin".
std::string insertIdOrGenerated(const juce::var& element, int& generatedIdCount, std::string_view typeWord)
{
    auto id = readJsonText(jsonProperty(element, "id"));

    if (id.empty())
        id = "insert-" + std::to_string(++generatedIdCount) + "-" + std::string(typeWord);

    return id;
}

// Overwrites parameters in place, so the caller must have filled in the defaults of the type
// first.
void readParams(const juce::var& params, InsertEffectState& insert)
{
    if (! isJsonArray(params))
        return;

    const auto& elements = *params.getArray();
    // The shorter side wins: surplus file values are ignored, and slots the file does not reach
    // keep their defaults.
    const auto count = std::min(elements.size(), static_cast<int>(insert.params.size()));

    // A value that is not a number leaves its slot alone without shifting the others: [0.2, null,
    // 3] sets slot 0 to 0.2, keeps the default in slot 1 and sets slot 2 to 1.
    for (int index = 0; index < count; ++index)
        if (const auto number = jsonNumberValue(elements.getReference(index)))
            insert.params[static_cast<std::size_t>(index)] = clampedToUnit(static_cast<float>(*number));
}

std::optional<InsertEffectState> deserializeInsert(const juce::var& element, int& generatedIdCount)
{
    if (! isJsonObject(element))
        return std::nullopt;

    // Left before an id is drawn, so an empty slot uses up no number.
    if (readJsonWord(jsonProperty(element, "state")) == "empty")
        return std::nullopt;

    const auto typeWord = readJsonWord(jsonProperty(element, "type"));
    const auto kindWord = readJsonWord(jsonProperty(element, "kind"));

    InsertEffectState insert;

    // Either word decides, so "kind" wins even when "type" names a built-in effect.
    if (kindWord == externalPluginKindWord || typeWord == externalPluginTypeWord)
    {
        insert.id = insertIdOrGenerated(element, generatedIdCount, externalPluginTypeWord);
        insert.kind = InsertEffectKind::externalPlugin;
        // Type and parameters are never written for a hosted plug-in, so each one gets the same
        // fixed filling here.
        insert.type = InsertEffectType::delay;
        insert.params = domain::defaultInsertEffectParams(InsertEffectType::delay);
        insert.bypassed = readJsonFlag(jsonProperty(element, "bypassed"));
        insert.plugin = deserializeExternalPlugin(jsonProperty(element, "plugin"));
    }
    else
    {
        const auto type = domain::insertEffectTypeFromId(typeWord);

        // The optional must be tested first, because the second check dereferences it.
        if (! type || ! domain::isAssignableInsertEffectType(*type))
            return std::nullopt;

        // Uses the model's id for the type, not the word from the file.
        insert.id = insertIdOrGenerated(element, generatedIdCount, domain::insertEffectTypeId(*type));
        insert.kind = InsertEffectKind::internal;
        insert.type = *type;
        insert.bypassed = readJsonFlag(jsonProperty(element, "bypassed"));
        // Defaults go in before the file's values, since readParams touches only the slots it has
        // numbers for.
        insert.params = domain::defaultInsertEffectParams(*type);
        readParams(jsonProperty(element, "params"), insert);
    }

    // Checked once all fields are set. An id generated above stays counted, so a dropped insert
    // can leave a gap in the numbers.
    if (! insert.isValid())
        return std::nullopt;

    return insert;
}
} // namespace

juce::var serializeInsertChain(const InsertEffectChain& chain)
{
    juce::Array<juce::var> inserts;

    for (const auto& insert : chain.effects)
        inserts.add(serializeInsert(insert));

    return juce::var(inserts);
}

InsertEffectChain deserializeInsertChain(const juce::var& value)
{
    InsertEffectChain chain;

    if (! isJsonArray(value))
        return chain;

    // Starts again for each chain, so generated ids are unique at most within one chain; two
    // chains can both hold "insert-1-external-plugin".
    int generatedIdCount = 0;

    for (const auto& element : *value.getArray())
        if (auto insert = deserializeInsert(element, generatedIdCount))
            chain.effects.push_back(std::move(*insert));

    return chain;
}

// Writes the state as it is, without asking whether it is valid; that is judged on reading.
juce::var serializeExternalPlugin(const ExternalPluginInsertState& plugin)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "name", jsonText(plugin.name));
    setJsonProperty(object, "descriptiveName", jsonText(plugin.descriptiveName));
    setJsonProperty(object, "formatName", jsonText(plugin.formatName));
    setJsonProperty(object, "identifier", jsonText(plugin.identifier));
    setJsonProperty(object, "fileOrIdentifier", jsonText(plugin.fileOrIdentifier));
    setJsonProperty(object, "manufacturerName", jsonText(plugin.manufacturerName));
    setJsonProperty(object, "category", jsonText(plugin.category));
    setJsonProperty(object, "version", jsonText(plugin.version));
    setJsonProperty(object, "stateBase64", jsonText(plugin.stateBase64));
    setJsonProperty(object, "sharedInstanceId", jsonText(plugin.sharedInstanceId));
    setJsonProperty(object, "padNoteMidi", jsonInteger(plugin.padNoteMidi));
    setJsonProperty(object, "uniqueId", jsonInteger(plugin.uniqueId));
    setJsonProperty(object, "deprecatedUid", jsonInteger(plugin.deprecatedUid));
    return object;
}

ExternalPluginInsertState deserializeExternalPlugin(const juce::var& value)
{
    ExternalPluginInsertState plugin;

    if (! isJsonObject(value))
        return plugin;

    plugin.name = readJsonText(jsonProperty(value, "name"));
    plugin.descriptiveName = readJsonText(jsonProperty(value, "descriptiveName"));
    plugin.formatName = readJsonText(jsonProperty(value, "formatName"));
    plugin.identifier = readJsonText(jsonProperty(value, "identifier"));
    plugin.fileOrIdentifier = readJsonText(jsonProperty(value, "fileOrIdentifier"));
    plugin.manufacturerName = readJsonText(jsonProperty(value, "manufacturerName"));
    plugin.category = readJsonText(jsonProperty(value, "category"));
    plugin.version = readJsonText(jsonProperty(value, "version"));
    plugin.stateBase64 = readJsonText(jsonProperty(value, "stateBase64"));
    plugin.sharedInstanceId = readJsonText(jsonProperty(value, "sharedInstanceId"));
    // The fallback 60 is for a missing or non-integer note, and the clamp for one out of range: 20
    // becomes 36, 120 becomes 96 and the text "48" becomes 60.
    plugin.padNoteMidi = std::clamp(readJsonInteger(jsonProperty(value, "padNoteMidi"), 60), 36, 96);
    // Only 32-bit integers are accepted, so a larger number reads as 0.
    plugin.uniqueId = readJsonInteger(jsonProperty(value, "uniqueId"), 0);
    plugin.deprecatedUid = readJsonInteger(jsonProperty(value, "deprecatedUid"), 0);

    // Needs the other fields in place, as isValid judges them. The new id is random, so reading
    // the same text twice gives two different ids unless the first was written back.
    if (plugin.isValid() && plugin.sharedInstanceId.empty())
        plugin.sharedInstanceId = juce::Uuid().toString().toStdString();

    return plugin;
}

} // namespace nolk::project
