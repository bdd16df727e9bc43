#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectType.h"
#include "domain/PadTrackId.h"
#include "runtime/MixerInsertTarget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nolk::desktop
{

// Where the choosers' choices go: the controller's add, replace and assign hooks. Their
// handlers edit the project and open the new insert's or instrument's editor; a hook emptied
// only logs that the choice was not applied.
struct DesktopPluginChooserHooks
{
    std::function<void(runtime::MixerInsertTarget, domain::InsertEffectType)> addInsertEffect;
    std::function<void(runtime::MixerInsertTarget, std::string, domain::InsertEffectType)> replaceInsertEffect;
    std::function<void(runtime::MixerInsertTarget, domain::ExternalPluginInsertState)> addExternalPlugin;
    std::function<void(runtime::MixerInsertTarget, std::string, domain::ExternalPluginInsertState)>
        replaceExternalPlugin;
    std::function<void(domain::PadTrackId, domain::ExternalPluginInsertState)> assignPadInstrument;
    std::function<void(std::uint64_t, domain::ExternalPluginInsertState)> assignInstrumentTrackInstrument;
};

} // namespace nolk::desktop
