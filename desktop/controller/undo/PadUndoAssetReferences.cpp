/*
 * Counts, per package path, the snapshots whose source holds a sample, and lists a path until its
 * count falls to zero. Each add needs one remove of a snapshot with the same path.
 */
#include "desktop/controller/undo/PadUndoAssetReferences.h"

namespace nolk::desktop
{

void PadUndoAssetReferences::add(const PadTrackUndoSnapshot& snapshot)
{
    if (!snapshot.source.audioSample)
        return;
    const auto& reference = snapshot.source.audioSample->asset;
    // A new path starts at count 0; a known one takes the latest reference.
    auto& counted = byAsset[reference.packageRelativeAssetPath];
    counted.reference = reference;
    ++counted.count;
}

void PadUndoAssetReferences::remove(const PadTrackUndoSnapshot& snapshot)
{
    if (!snapshot.source.audioSample)
        return;
    // A path that is not counted is ignored. After two adds, one remove leaves a count of 1 and
    // the path stays listed.
    const auto found = byAsset.find(snapshot.source.audioSample->asset.packageRelativeAssetPath);
    if (found != byAsset.end() && --found->second.count <= 0)
        byAsset.erase(found);
}

std::vector<domain::AudioAssetReference> PadUndoAssetReferences::all() const
{
    std::vector<domain::AudioAssetReference> references;
    references.reserve(byAsset.size());
    for (const auto& [key, counted] : byAsset)
        references.push_back(counted.reference);
    return references;
}

} // namespace nolk::desktop
