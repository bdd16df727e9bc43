/*
 * Hands the facts of a countdown's process calls from the audio thread to the message thread
 * through one entry per turn, without a lock. The audio side fills an entry's plain fields and
 * then stores its stage with release; the message side loads the stage with acquire before it
 * reads them. The written flags make repeated takes give each line once, until clear() resets the
 * entries.
 */
#include "desktop/pluginhost/ExternalPluginProcessLog.h"

namespace nolk::desktop
{

ExternalPluginProcessLog::Entry* ExternalPluginProcessLog::entryFor(int budget) noexcept
{
    // Budgets count down while turns count up: budget 5 gives 6 - 1 - 5 = turn 0, budget 0 gives
    // turn 5. Budget 6 gives -1 and budget -1 gives 6, so both yield null.
    const int turn = turns - 1 - budget;
    return turn >= 0 && turn < turns ? &entries[static_cast<std::size_t>(turn)] : nullptr;
}

void ExternalPluginProcessLog::began(int budget, int samples, int channels) noexcept
{
    if (auto* entry = entryFor(budget))
    {
        entry->samples = samples;
        entry->channels = channels;
        entry->stage.store(begun, std::memory_order_release);
    }
}

void ExternalPluginProcessLog::finished(int budget) noexcept
{
    if (auto* entry = entryFor(budget))
        entry->stage.store(done, std::memory_order_release);
}

juce::StringArray ExternalPluginProcessLog::takeLines(const juce::String& effectId)
{
    juce::StringArray lines;
    for (int turn = 0; turn < turns; ++turn)
    {
        auto& entry = entries[static_cast<std::size_t>(turn)];
        const auto stage = entry.stage.load(std::memory_order_acquire);
        // A call can begin and finish between two takes, so a stage already at done still produces
        // its begin line first.
        if (stage >= begun && !entry.beginWritten)
        {
            lines.add("process begin effect=" + effectId + " samples=" + juce::String(entry.samples) + " channels="
                      + juce::String(entry.channels) + " budget=" + juce::String(turns - 1 - turn));
            entry.beginWritten = true;
        }
        if (stage == done && !entry.doneWritten)
        {
            lines.add("process done effect=" + effectId);
            entry.doneWritten = true;
        }
    }
    return lines;
}

void ExternalPluginProcessLog::clear() noexcept
{
    for (auto& entry : entries)
    {
        entry.stage.store(none, std::memory_order_release);
        entry.beginWritten = false;
        entry.doneWritten = false;
    }
}

} // namespace nolk::desktop
