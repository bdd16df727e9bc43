/*
 * Walks the insert chains and hosted instruments of a project in one fixed order and answers two
 * queries from that walk. One collects insert ids and instrument slots into a list, the other
 * hands each hosted insert to a visitor. Keeping the walk in one place keeps both in the same
 * order.
 */
#include "desktop/controller/DesktopExternalPluginEffectIds.h"

#include "runtime/InstrumentSlotIds.h"

namespace nolk::desktop
{

namespace
{
// The insert chains in their order, with each hosted instrument's slot after its owner's chain.
void visitExternalPluginPlaces(const domain::ProjectModel& project,
                               const std::function<void(const domain::InsertEffectChain&)>& chain,
                               const std::function<void(const std::string&)>& instrumentSlot)
{
    // Chains are passed on whole, even when empty; picking out the hosted plug-ins is left to the
    // callback.
    chain(project.sendAInsertChain());
    chain(project.sendBInsertChain());
    chain(project.masterInsertChain());
    for (const auto& group : project.groups())
    {
        chain(group.insertChain());
        for (const auto& pad : group.padTracks())
        {
            chain(pad.insertChain());
            // Null means the pad has no hosted instrument, and no slot is reported for it.
            if (const auto* instrument = pad.instrumentPluginSource())
                instrumentSlot(runtime::padInstrumentSlotId(*instrument, pad.id()));
        }
    }
    for (const auto& track : project.audioTracks())
    {
        chain(track.insertChain());
        if (const auto* instrument = track.instrumentPluginSource())
            instrumentSlot(runtime::instrumentTrackSlotId(track.id(), *instrument));
    }
}
} // namespace

std::vector<std::string> externalPluginEffectIds(const domain::ProjectModel& project)
{
    std::vector<std::string> ids;
    visitExternalPluginPlaces(
        project,
        [&ids](const domain::InsertEffectChain& chain) {
            for (const auto& insert : chain.effects)
                if (insert.isExternalPlugin())
                    ids.push_back(insert.id);
        },
        [&ids](const std::string& slot) { ids.push_back(slot); });
    return ids;
}

// The visitor gets references into the project's own chains, so it must not add or remove inserts
// during the walk.
void forEachExternalPluginInsert(const domain::ProjectModel& project,
                                 const std::function<void(const domain::InsertEffectState&)>& visit)
{
    // The instrument callback does nothing but must be there: the walk calls it unconditionally,
    // and an empty std::function would throw.
    visitExternalPluginPlaces(
        project,
        [&visit](const domain::InsertEffectChain& chain) {
            for (const auto& insert : chain.effects)
                if (insert.isExternalPlugin())
                    visit(insert);
        },
        [](const std::string&) {});
}

} // namespace nolk::desktop
