/*
 * Tells which stored audio files a project refers to. One question looks for a single reference
 * among the pads' samples, by id and path together; the other gathers paths from the sequencer
 * text and the pads into one list.
 */
#include "runtime/AudioAssetUsage.h"

#include "domain/ProjectModel.h"
#include "project/json/AssetPathsInJson.h"

namespace nolk::runtime
{

bool storedAudioAssetReferenceMatches(const domain::AudioAssetReference& a, const domain::AudioAssetReference& b)
{
    // Equality carries the test for an empty id over to `b`; without it two references with
    // neither id nor path would match.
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

std::optional<std::vector<std::string>> assetPathsNamedByProject(const domain::ProjectModel& project,
                                                                 const std::string& sequencerStateJson)
{
    // A failure here gives up the pads' paths too, since a partial list would make files that are
    // in use look unused.
    auto paths = project::assetPathsNamedInJson(sequencerStateJson);
    if (! paths.has_value())
        return std::nullopt;

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto* sample = pad.audioSampleSource())
                paths->push_back(sample->asset.packageRelativeAssetPath);
    return paths;
}

} // namespace nolk::runtime
