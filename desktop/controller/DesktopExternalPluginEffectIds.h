#pragma once

#include "domain/ProjectModel.h"

#include <string>
#include <vector>

namespace nolk::desktop
{

// What the plug-in host must keep loaded: the effect ids of every hosted plug-in insert of the
// project (send A, send B, master, then each group's chain followed by its pads' chains, then
// each audio track's chain) and the slot of each hosted instrument after its pad's or track's
// chain. Pads sharing one instance list its slot once each.
std::vector<std::string> externalPluginEffectIds(const domain::ProjectModel& project);

} // namespace nolk::desktop
