// Asset files that may have become unused are only marked while editing; a save leaves them
// out of the new package once nothing names them any more.
#include "runtime/ProjectSession.h"

#include "project/json/AssetPathsInJson.h"

#include <algorithm>

namespace nolk::runtime
{
namespace
{
// Case is ignored so that a file system that ignores it never loses a file still named
// under another spelling.
bool samePath(const std::string& a, const std::string& b)
{
    return juce::String::fromUTF8(a.c_str()).equalsIgnoreCase(juce::String::fromUTF8(b.c_str()));
}

bool contains(const std::vector<std::string>& paths, const std::string& path)
{
    return std::any_of(paths.begin(), paths.end(), [&path](const auto& p) { return samePath(p, path); });
}
} // namespace

void ProjectSession::markAssetForRemovalAtNextSave(const domain::AudioAssetReference& reference)
{
    if (reference.packageRelativeAssetPath.empty())
        return;

    const bool known = std::any_of(assetRemovalCandidates.begin(), assetRemovalCandidates.end(),
                                   [&reference](const auto& candidate) {
                                       return samePath(candidate.packageRelativeAssetPath,
                                                       reference.packageRelativeAssetPath);
                                   });
    if (! known)
        assetRemovalCandidates.push_back(reference);
}

void ProjectSession::setUndoHistoryAssetReferences(std::function<std::vector<domain::AudioAssetReference>()> callback)
{
    undoHistoryAssetReferences = std::move(callback);
}

std::vector<std::string> ProjectSession::unreferencedAssetPathsFor(const project::ProjectDocument& document) const
{
    if (assetRemovalCandidates.empty())
        return {};

    // The timeline's audio lives in the sequencer text; when that cannot be read nobody can
    // say which files it needs, so nothing is dropped.
    auto referenced = project::assetPathsNamedInJson(document.model().sequencerStateJson());
    if (! referenced.has_value())
        return {};

    for (const auto& group : document.model().groups())
        for (const auto& pad : group.padTracks())
            if (const auto* sample = pad.audioSampleSource())
                referenced->push_back(sample->asset.packageRelativeAssetPath);

    for (const auto& [padId, kept] : destructiveEditUndoSnapshots)
        referenced->push_back(kept.asset.packageRelativeAssetPath);

    if (undoHistoryAssetReferences)
        for (const auto& reference : undoHistoryAssetReferences())
            referenced->push_back(reference.packageRelativeAssetPath);

    std::vector<std::string> unreferenced;
    for (const auto& candidate : assetRemovalCandidates)
        if (! contains(*referenced, candidate.packageRelativeAssetPath))
            unreferenced.push_back(candidate.packageRelativeAssetPath);

    return unreferenced;
}

void ProjectSession::forgetAssetsRemovedBySave(const std::vector<std::string>& removedPaths)
{
    // Candidates still named somewhere stay marked: the undo step naming them may go later.
    assetRemovalCandidates.erase(std::remove_if(assetRemovalCandidates.begin(), assetRemovalCandidates.end(),
                                                [&removedPaths](const auto& candidate) {
                                                    return contains(removedPaths, candidate.packageRelativeAssetPath);
                                                }),
                                 assetRemovalCandidates.end());
}

} // namespace nolk::runtime
