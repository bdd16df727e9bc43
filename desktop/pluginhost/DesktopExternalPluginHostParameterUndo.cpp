// Parameter changes made inside hosted plug-ins' own editors, as undo steps: a monitor per live
// instance, the 30 Hz poll that settles and commits them, and the writes of undo and redo.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/DesktopExternalPluginHostParameterUndoAction.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// A null pointer stands for a throw that was not a std::exception. It gives an empty string, so
// the result can be appended to a log line without a check.
juce::String exceptionSuffix(const std::exception* exception)
{
    return exception != nullptr ? " message=" + juce::String(exception->what()) : juce::String();
}

// The parameter a change names: by hosted id when it has one that still matches, else by index.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const PluginParameterLocator& locator)
{
    const auto& list = processor.getParameters();
    // Parameters that are not of the hosted type are passed over here. When no id matches, the
    // index below still decides, even though an id was given.
    if (! locator.parameterId.empty())
    {
        const auto id = detail::utf8(locator.parameterId);
        for (auto* parameter : list)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
                hosted != nullptr && hosted->getParameterID() == id)
                return parameter;
    }
    // With 10 parameters the indexes 0 to 9 are accepted; -1 or 10 ends in null, which the caller
    // reports as nothing written.
    if (locator.parameterIndex >= 0 && locator.parameterIndex < list.size())
        return list[locator.parameterIndex];
    return nullptr;
}
} // namespace

// The caller holds the slot's lock. A monitor that cannot be built is logged and leaves the
// pointer null: the plug-in still loads and plays, but changes made in its editor become no undo
// steps. As the pointer is null, the next prepareExternalPluginInsert tries again.
void DesktopExternalPluginHost::Impl::attachParameterMonitorLocked(Slot& slot, const std::string& effectId)
{
    if (slot.instance == nullptr)
        return;
    try
    {
        slot.parameterMonitor
            = std::make_unique<ExternalPluginParameterUndoMonitor>(effectId, *slot.instance, applyingParameterUndo);
    }
    catch (const std::exception& exception)
    {
        slot.parameterMonitor.reset();
        logPluginRuntime("parameter monitor create exception effect=" + detail::utf8(effectId)
                         + " plugin=" + pluginDisplayName(slot.state) + exceptionSuffix(&exception));
    }
    catch (...)
    {
        slot.parameterMonitor.reset();
        logPluginRuntime("parameter monitor create exception effect=" + detail::utf8(effectId)
                         + " plugin=" + pluginDisplayName(slot.state));
    }
}

// Works in two stages. Under slotsLock, and each slot's lock in turn, the monitors add what has
// settled to one list. Both locks are then let go before the list is turned into steps, so the
// callback runs without either held from here.
void DesktopExternalPluginHost::Impl::flushPendingParameterUndoChanges()
{
    if (! undoableActionRecordedCallback)
        return;
    std::vector<ExternalPluginParameterUndoMonitor::ReadyChange> settled;
    {
        const juce::ScopedLock slotsGuard(slotsLock);
        for (auto& slot : slots)
        {
            if (slot.instance == nullptr || slot.parameterMonitor == nullptr)
                continue;
            const juce::ScopedLock slotGuard(slot.lock);
            slot.parameterMonitor->poll(settled);
        }
    }
    for (auto& step : parameterUndo.afterPoll(std::move(settled)))
        undoableActionRecordedCallback(std::make_unique<ParameterUndoAction>(*this, step.changes), step.name);
}

// True only when the plug-in's setter was called and returned. An unknown effect, a slot without
// an instance, a parameter that is not found and a plug-in that throws all give false. The locks
// are taken in the same order as in flushPendingParameterUndoChanges, slotsLock first, and stay
// held through the setter.
bool DesktopExternalPluginHost::Impl::applyParameterUndoValue(const PluginParameterLocator& locator, float value)
{
    if (locator.effectId.empty())
        return false;
    const juce::ScopedLock slotsGuard(slotsLock);
    const auto slotOf = std::find_if(slots.begin(), slots.end(),
                                     [&](const Slot& slot) { return slot.effectId == locator.effectId; });
    if (slotOf == slots.end())
        return false;
    auto& slot = *slotOf;
    const juce::ScopedLock slotGuard(slot.lock);
    if (slot.instance == nullptr)
        return false;

    const auto id = detail::utf8(locator.effectId);
    juce::AudioProcessorParameter* parameter = nullptr;
    // A throw during the search is only logged: no value has been written yet, so the plug-in
    // stays on the audio path, unlike after a failed setValue.
    try
    {
        parameter = findParameter(*slot.instance, locator);
    }
    catch (const std::exception& exception)
    {
        logPluginRuntime("find parameter exception effect=" + id + exceptionSuffix(&exception));
        return false;
    }
    catch (...)
    {
        logPluginRuntime("find parameter exception effect=" + id);
        return false;
    }
    if (parameter == nullptr)
        return false;

    // 1.2 is written as 1.0 and -0.1 as 0.0; the monitor is later told this clamped value, not the
    // one passed in.
    const float written = juce::jlimit(0.0f, 1.0f, value);
    // Shared end of both catch blocks below. The flag is cleared first because a throw from
    // setValue jumps past the line that clears it; left set, later edits in the plug-in would go
    // on being dropped.
    const auto failed = [&](const std::exception* exception) {
        applyingParameterUndo.store(false);
        // Out of processing: a plug-in that refuses its own value is in an unknown state.
        clearRealtimeReferencesForSlot(slot);
        const ExternalPluginLoadResult failure {
            false, "PLUGIN PARAMETER APPLY FAILED"
                       + (exception != nullptr ? ": " + juce::String(exception->what()) : juce::String())
        };
        recordLoadStatus(locator.effectId, failure);
        notifyPluginProblemAsync(locator.effectId, failure);
        logPluginRuntime("parameter apply exception effect=" + id + " plugin=" + pluginDisplayName(slot.state)
                         + exceptionSuffix(exception));
        return false;
    };
    try
    {
        // The plain setter: the framework tells no listener, and what the plug-in itself reports
        // from inside the call is dropped while the flag is set.
        applyingParameterUndo.store(true);
        parameter->setValue(written);
        applyingParameterUndo.store(false);
    }
    catch (const std::exception& exception)
    {
        return failed(&exception);
    }
    catch (...)
    {
        return failed(nullptr);
    }
    // The index comes from the parameter that was found, not from the locator, since a match by id
    // may sit at another index.
    if (slot.parameterMonitor != nullptr)
        slot.parameterMonitor->settleAt(parameter->getParameterIndex(), written);
    return true;
}

} // namespace nolk::desktop
