/*
 * Gathers settled changes over several polls and releases them together, as one undo step for each
 * effect.
 */
#include "desktop/pluginhost/ExternalPluginParameterUndoQueue.h"

#include "platform/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace nolk::desktop
{

std::vector<ExternalPluginParameterUndoQueue::Step>
ExternalPluginParameterUndoQueue::afterPoll(std::vector<ExternalPluginParameterUndoMonitor::ReadyChange> settled)
{
    if (! settled.empty())
    {
        for (auto& change : settled)
            pendingParameterUndoChanges.push_back(std::move(change));
        // Newly settled changes restart the wait, so a preset whose parameters settle over several
        // polls is still committed as one.
        parameterUndoQuietPolls = 0;
        return {};
    }
    if (pendingParameterUndoChanges.empty())
        return {};
    if (++parameterUndoQuietPolls < quietPollsToCommit)
        return {};
    parameterUndoQuietPolls = 0;
    return commit();
}

std::vector<ExternalPluginParameterUndoQueue::Step> ExternalPluginParameterUndoQueue::commit()
{
    // Empties the queue before the steps are built, so a second commit straight after gives no
    // steps.
    auto changes = std::exchange(pendingParameterUndoChanges, {});
    std::vector<Step> steps;
    for (auto& change : changes)
    {
        // Steps keep the order in which their effects first appear: changes for A, B, A give a
        // step for A with two changes, then one for B.
        auto step = std::find_if(steps.begin(), steps.end(),
                                 [&](const Step& each) { return each.effectId == change.locator.effectId; });
        if (step == steps.end())
        {
            steps.push_back({ change.locator.effectId, {}, {} });
            // push_back may move the storage, which makes the old iterator invalid.
            step = std::prev(steps.end());
        }
        step->changes.push_back(std::move(change));
    }
    // Names wait until the grouping is done, because the wording depends on how many changes a
    // step holds.
    for (auto& step : steps)
        step.name = stepName(step.changes);
    return steps;
}

juce::String
ExternalPluginParameterUndoQueue::stepName(const std::vector<ExternalPluginParameterUndoMonitor::ReadyChange>& changes)
{
    if (changes.empty())
        return {};
    const auto plugin = platform::upperCaseText(changes.front().pluginName);
    if (changes.size() == 1)
        return "Change " + changes.front().parameterName + " for " + plugin + " insert";
    return "Change preset for " + plugin + " insert";
}

} // namespace nolk::desktop
