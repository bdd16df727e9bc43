#pragma once

#include "domain/ProjectModel.h"

#include <string>
#include <vector>

namespace nolk::desktop
{

// The effect ids of every hosted plug-in insert of the project: send A, send B, master, then
// each group's chain followed by its pads' chains, then each audio track's chain.
std::vector<std::string> externalPluginEffectIds(const domain::ProjectModel& project);

} // namespace nolk::desktop
