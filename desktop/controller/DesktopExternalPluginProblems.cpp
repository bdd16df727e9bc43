/*
 * Routes a failed plug-in report to the right message. The reported id is searched through the
 * project's chains; a hit shows the card of that insert, a miss shows the general overlay. The
 * project is fetched through its port at report time, so an insert removed in the meantime counts
 * as a miss.
 */
#include "desktop/controller/DesktopExternalPluginProblems.h"

namespace nolk::desktop
{

namespace
{
// The result points into the chain and holds only until the chain changes. An effect with the
// right id that is not an external plug-in is passed over.
const domain::InsertEffectState* findIn(const domain::InsertEffectChain& chain, const std::string& effectId)
{
    for (const auto& effect : chain.effects)
        if (effect.id == effectId && effect.isExternalPlugin())
            return &effect;
    return nullptr;
}
} // namespace

const domain::InsertEffectState* findExternalInsertEffectById(const domain::ProjectModel& project,
                                                              const std::string& effectId)
{
    // Pointers, so that the three chains are searched in place and not copied.
    for (const auto* chain : { &project.sendAInsertChain(), &project.sendBInsertChain(), &project.masterInsertChain() })
        if (const auto* found = findIn(*chain, effectId))
            return found;
    for (const auto& group : project.groups())
    {
        if (const auto* found = findIn(group.insertChain(), effectId))
            return found;
        for (const auto& pad : group.padTracks())
            if (const auto* found = findIn(pad.insertChain(), effectId))
                return found;
    }
    for (const auto& track : project.audioTracks())
        if (const auto* found = findIn(track.insertChain(), effectId))
            return found;
    return nullptr;
}

void handleExternalPluginRuntimeProblem(const DesktopExternalPluginProblemPorts& ports, const std::string& effectId,
                                        const ExternalPluginLoadResult& result)
{
    // Successful loads come through here too and show nothing.
    if (result.ok)
        return;
    if (const auto* insert = findExternalInsertEffectById(ports.project(), effectId))
    {
        // A copy: showing the card may change the project the insert lives in.
        const auto effect = *insert;
        ports.showInsertProblem(effect, result);
        return;
    }
    ports.showProblemOverlay("EXTERNAL PLUGIN", "Plugin failed",
                             result.message.isNotEmpty() ? result.message
                                                         : juce::String("External plugin reported a runtime failure."));
}

} // namespace nolk::desktop
