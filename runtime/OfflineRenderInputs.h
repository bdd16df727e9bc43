#pragma once

#include "audio/engine/PadAuditionRequest.h"

#include <memory>
#include <optional>
#include <vector>

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
}

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::runtime
{

class ProjectAssetResolver;

// What the offline arrangement runs take from the project, copied on the message thread.

// By global pad index 0..127: each sample pad that resolves to a playback descriptor, played at
// full velocity; every other pad stays empty.
std::vector<std::optional<audio::PadAuditionRequest>> offlineSequencerPadRequests(const domain::ProjectModel& project,
                                                                                  const ProjectAssetResolver& resolver);

// The render's own plug-in host, made through the live one (none without a live host). False
// when the live host cannot make one: the render must not share the live instances.
bool makeOfflineRenderHost(audio::ExternalPluginInsertProcessor* liveHost,
                           std::unique_ptr<audio::ExternalPluginInsertProcessor>& host);

} // namespace nolk::runtime
