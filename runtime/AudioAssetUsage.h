#pragma once

#include "domain/AudioAssetReference.h"

#include <optional>
#include <string>
#include <vector>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::runtime
{

// True when `a` names a stored asset (non-empty id) and `b` has the same id and path.
bool storedAudioAssetReferenceMatches(const domain::AudioAssetReference& a, const domain::AudioAssetReference& b);

// True when the sample of any pad of the project matches the reference. A reference without
// an id or a path is never in use.
bool projectUsesAudioAsset(const domain::ProjectModel& project, const domain::AudioAssetReference& reference);

// Every "assets/..." path a project names: its pads' samples and the timeline's audio in the
// sequencer text. Nothing when the text cannot be read, so that callers can tell "names
// nothing" from "cannot say".
std::optional<std::vector<std::string>> assetPathsNamedByProject(const domain::ProjectModel& project,
                                                                 const std::string& sequencerStateJson);

} // namespace nolk::runtime
