#pragma once

#include "desktop/pluginhost/ExternalPluginParameterUndoMonitor.h"

#include <string>
#include <vector>

namespace nolk::desktop
{

// Settled parameter changes of every hosted plug-in wait here together until 6 polls in a row
// bring no new one (200 ms at 30 Hz); then they leave as one undo step per effect id, in the
// order in which each effect id first settled a change. Message thread only.
class ExternalPluginParameterUndoQueue
{
public:
    static constexpr int quietPollsToCommit = 6;

    struct Step
    {
        std::string effectId;
        // In the order they settled.
        std::vector<ExternalPluginParameterUndoMonitor::ReadyChange> changes;
        juce::String name;
    };

    // One poll's settled changes (often none); returns the steps due now.
    std::vector<Step> afterPoll(std::vector<ExternalPluginParameterUndoMonitor::ReadyChange> settled);

    bool isEmpty() const noexcept { return pendingParameterUndoChanges.empty(); }

    // "Change GAIN for TEST GAIN insert" for one change, "Change preset for TEST GAIN insert"
    // for several.
    static juce::String stepName(const std::vector<ExternalPluginParameterUndoMonitor::ReadyChange>& changes);

private:
    std::vector<Step> commit();

    std::vector<ExternalPluginParameterUndoMonitor::ReadyChange> pendingParameterUndoChanges;
    int parameterUndoQuietPolls { 0 };
};

} // namespace nolk::desktop
