/*
 * Walks a parsed JSON tree depth first and gathers the texts stored under one key, in the order
 * the walk meets them and with duplicates kept. The text form runs the bounded parse first and
 * gives its result to the same walk.
 */
#include "project/json/AssetPathsInJson.h"

#include "sequencer/BoundedJsonParser.h"

namespace nolk::project
{
namespace
{
const juce::Identifier packageRelativeAssetPathKey { "packageRelativeAssetPath" };

// Deep enough for any project or sequencer document.
constexpr int deepestWalkedLevel = 64;

void collectAssetPaths(const juce::var& value, int level, std::vector<std::string>& paths)
{
    // The value passed in is level 0, so containers at level 64 are still searched and those at 65
    // are skipped without any error.
    if (level > deepestWalkedLevel)
        return;

    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            collectAssetPaths(element, level + 1, paths);
        return;
    }

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            // Only text counts as a path; an object or array under this key is searched like any
            // other value.
            if (property.name == packageRelativeAssetPathKey && property.value.isString())
                paths.push_back(property.value.toString().toStdString());
            else
                collectAssetPaths(property.value, level + 1, paths);
        }
    }
}
} // namespace

std::vector<std::string> assetPathsNamedIn(const juce::var& value)
{
    std::vector<std::string> paths;
    collectAssetPaths(value, 0, paths);
    return paths;
}

std::optional<std::vector<std::string>> assetPathsNamedInJson(const std::string& jsonText)
{
    // Answered before the parse, so empty text gives an empty list and not the nullopt of
    // unreadable text.
    if (jsonText.empty())
        return std::vector<std::string> {};

    juce::var parsed;
    if (sequencer::parseBoundedJson(jsonText, parsed) != sequencer::JsonTextRefusal::none)
        return std::nullopt;

    return assetPathsNamedIn(parsed);
}

} // namespace nolk::project
