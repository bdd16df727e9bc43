#pragma once

#include "domain/ProjectModel.h"

#include <functional>
#include <string>
#include <vector>

namespace nolk::desktop
{

// What the plug-in host must keep loaded: the effect ids of every hosted plug-in insert of the
// project (send A, send B, master, then each group's chain followed by its pads' chains, then
// each audio track's chain) and the slot of each hosted instrument after its pad's or track's
// chain. Pads sharing one instance list its slot once each.
std::vector<std::string> externalPluginEffectIds(const domain::ProjectModel& project);

// Every hosted plug-in insert of the project, in the order above (instruments are no inserts).
void forEachExternalPluginInsert(const domain::ProjectModel& project,
                                 const std::function<void(const domain::InsertEffectState&)>& visit);

} // namespace nolk::desktop
