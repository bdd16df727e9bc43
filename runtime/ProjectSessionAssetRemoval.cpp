// Asset files are never deleted while editing; a save leaves out of the new package every audio
// file that nothing names any more.
#include "runtime/ProjectSession.h"

#include "runtime/AudioAssetUsage.h"

namespace nolk::runtime
{

void ProjectSession::markAssetForRemovalAtNextSave(const domain::AudioAssetReference& reference)
{
    assetRemoval.mark(reference);
}

void ProjectSession::setUndoHistoryAssetPaths(std::function<std::optional<std::vector<std::string>>()> callback)
{
    assetRemoval.setUndoHistoryAssetPaths(std::move(callback));
}

std::vector<std::string> ProjectSession::unreferencedAssetPathsFor(const project::ProjectDocument& document) const
{
    // A running job names the file it stores only when it comes back.
    if (padSampleEdits.anyInProgress() || timelineAudioStretchJobs.anyClipInProgress())
        return {};

    // The timeline's audio lives in the sequencer text; when that cannot be read nobody can say
    // which files it needs, so nothing is dropped.
    auto referenced = assetPathsNamedByProject(document.model(), document.model().sequencerStateJson());
    if (! referenced.has_value())
        return {};

    const auto kept = padSampleEdits.undoCopyAssetPaths();
    referenced->insert(referenced->end(), kept.begin(), kept.end());
    return assetRemoval.unreferencedPaths(std::move(*referenced),
                                          { packageLocations.package(), packageLocations.stagingRoot() });
}

void ProjectSession::forgetAssetsRemovedBySave(const std::vector<std::string>& removedPaths)
{
    assetRemoval.forgetRemoved(removedPaths);
}

} // namespace nolk::runtime
