#include "desktop/controller/DesktopExternalPluginEffectIds.h"

#include "runtime/InstrumentSlotIds.h"

namespace nolk::desktop
{

std::vector<std::string> externalPluginEffectIds(const domain::ProjectModel& project)
{
    std::vector<std::string> ids;
    const auto collect = [&ids](const domain::InsertEffectChain& chain) {
        for (const auto& insert : chain.effects)
            if (insert.isExternalPlugin())
                ids.push_back(insert.id);
    };
    collect(project.sendAInsertChain());
    collect(project.sendBInsertChain());
    collect(project.masterInsertChain());
    for (const auto& group : project.groups())
    {
        collect(group.insertChain());
        for (const auto& pad : group.padTracks())
        {
            collect(pad.insertChain());
            if (const auto* instrument = pad.instrumentPluginSource())
                ids.push_back(runtime::padInstrumentSlotId(*instrument, pad.id()));
        }
    }
    for (const auto& track : project.audioTracks())
    {
        collect(track.insertChain());
        if (const auto* instrument = track.instrumentPluginSource())
            ids.push_back(runtime::instrumentTrackSlotId(track.id(), *instrument));
    }
    return ids;
}

} // namespace nolk::desktop
