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

// Every "packageRelativeAssetPath" text found anywhere in a JSON document (the sequencer
// state names the timeline's audio assets this way); none for empty text. Nothing at all for
// text that cannot be read, so that callers can tell "names nothing" from "cannot say".
std::optional<std::vector<std::string>> assetPathsNamedInJson(const std::string& jsonText);

} // namespace nolk::runtime
