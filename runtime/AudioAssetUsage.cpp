#include "runtime/AudioAssetUsage.h"

#include "domain/ProjectModel.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace nolk::runtime
{
namespace
{
const juce::Identifier packageRelativeAssetPathKey { "packageRelativeAssetPath" };

// Deep enough for any sequencer document; a deeper one is not ours and is not walked further.
constexpr int deepestWalkedLevel = 64;

void collectAssetPaths(const juce::var& value, int level, std::vector<std::string>& paths)
{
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
            if (property.name == packageRelativeAssetPathKey && property.value.isString())
                paths.push_back(property.value.toString().toStdString());
            else
                collectAssetPaths(property.value, level + 1, paths);
        }
    }
}
} // namespace

bool storedAudioAssetReferenceMatches(const domain::AudioAssetReference& a, const domain::AudioAssetReference& b)
{
    return ! a.assetId.empty() && a.assetId == b.assetId && a.packageRelativeAssetPath == b.packageRelativeAssetPath;
}

bool projectUsesAudioAsset(const domain::ProjectModel& project, const domain::AudioAssetReference& reference)
{
    if (reference.assetId.empty() || reference.packageRelativeAssetPath.empty())
        return false;

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto* sample = pad.audioSampleSource();
                sample != nullptr && storedAudioAssetReferenceMatches(sample->asset, reference))
                return true;

    return false;
}

std::optional<std::vector<std::string>> assetPathsNamedInJson(const std::string& jsonText)
{
    std::vector<std::string> paths;

    if (jsonText.empty())
        return paths;

    if (jsonText.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;

    juce::var parsed;
    if (! juce::JSON::parse(juce::String::fromUTF8(jsonText.data(), static_cast<int>(jsonText.size())), parsed).wasOk())
        return std::nullopt;

    collectAssetPaths(parsed, 0, paths);
    return paths;
}

} // namespace nolk::runtime
