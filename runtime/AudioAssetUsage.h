#pragma once

#include "domain/AudioAssetReference.h"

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

} // namespace nolk::runtime
