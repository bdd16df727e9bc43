/*
 * Turns a plug-in's stream of parameter callbacks into settled changes with a start and an end
 * value. The callbacks store the latest value and raise a change count. A poll compares that count
 * with the one it saw last, opens a pending change when it moved, and closes it at the gesture's
 * end or after enough quiet polls. The start is the value committed last, so many callbacks become
 * one change. The states are all built before the monitor registers as a listener, which lets
 * callbacks index them without a lock.
 */
#include "desktop/pluginhost/ExternalPluginParameterUndoMonitor.h"

#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"
#include "desktop/pluginhost/SafeProcessorName.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace nolk::desktop
{

namespace
{
float clampedUnit(float value) noexcept
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Runs a call into the plug-in; an exception is logged as event (+ " message=" + its text).
template <typename Call>
bool loggedOnThrow(Call&& call, const juce::String& event)
{
    try
    {
        call();
        return true;
    }
    catch (const std::exception& exception)
    {
        logPluginRuntime(event + " message=" + juce::String(exception.what()));
    }
    catch (...)
    {
        logPluginRuntime(event);
    }
    return false;
}
} // namespace

ExternalPluginParameterUndoMonitor::ExternalPluginParameterUndoMonitor(std::string monitoredEffectId,
                                                                       juce::AudioProcessor& monitored,
                                                                       const std::atomic<bool>& suppress)
    : effectId(std::move(monitoredEffectId)), processor(monitored), suppressFlag(suppress)
{
    const auto id = detail::utf8(effectId);
    const bool built = loggedOnThrow(
        [&] {
            const auto& list = processor.getParameters();
            parameters.reserve(static_cast<std::size_t>(list.size()));
            for (auto* parameter : list)
            {
                auto state = std::make_unique<ParameterState>();
                float value = 0.0f;
                // A null parameter, or one whose getValue throws, still gets a state, at 0. This
                // keeps positions in the vector equal to the plug-in's parameter indexes, and one
                // bad parameter does not cost the whole monitor.
                if (parameter != nullptr)
                    loggedOnThrow([&] { value = clampedUnit(parameter->getValue()); },
                                  "parameter initial value exception effect=" + id);
                state->value.store(value, std::memory_order_relaxed);
                state->committedValue = value;
                parameters.push_back(std::move(state));
            }
            // Must stay after the loop: callbacks can arrive on another thread as soon as this
            // returns, and would otherwise read a vector that is still growing.
            processor.addListener(this);
            listening = true;
        },
        "parameter monitor init exception effect=" + id);
    // Without states, stateFor gives null for every index and poll has nothing to walk, so the
    // rest of the class needs no check of its own.
    if (! built)
    {
        parameters.clear();
        listening = false;
    }
}

ExternalPluginParameterUndoMonitor::~ExternalPluginParameterUndoMonitor()
{
    // An exception that left the destructor would end the process.
    if (listening)
        loggedOnThrow([this] { processor.removeListener(this); },
                      "parameter monitor release exception effect=" + detail::utf8(effectId));
}

ExternalPluginParameterUndoMonitor::ParameterState* ExternalPluginParameterUndoMonitor::stateFor(int index) const noexcept
{
    // The index comes from the plug-in, so one outside the list is answered with null, and the
    // callbacks ignore it.
    if (index < 0 || static_cast<std::size_t>(index) >= parameters.size())
        return nullptr;
    return parameters[static_cast<std::size_t>(index)].get();
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChanged(juce::AudioProcessor*, int index,
                                                                        float newValue)
{
    if (suppressFlag.load(std::memory_order_relaxed))
        return;
    if (auto* state = stateFor(index))
    {
        state->value.store(clampedUnit(newValue), std::memory_order_relaxed);
        // Release: a poll that sees the new count sees the value stored before it.
        state->changeCount.fetch_add(1, std::memory_order_release);
    }
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (suppressFlag.load(std::memory_order_relaxed))
        return;
    if (auto* state = stateFor(index))
    {
        state->gestureActive.store(true, std::memory_order_relaxed);
        // The start of a gesture counts as a change, so the next poll can open one before any
        // value arrives. A knob that is touched but not moved ends with no difference and is
        // dropped.
        state->changeCount.fetch_add(1, std::memory_order_release);
    }
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (suppressFlag.load(std::memory_order_relaxed))
        return;
    if (auto* state = stateFor(index))
    {
        state->gestureActive.store(false, std::memory_order_relaxed);
        // Kept apart from gestureActive so that a gesture which begins and ends between two polls
        // is still noticed.
        state->gestureEnded.store(true, std::memory_order_relaxed);
        state->changeCount.fetch_add(1, std::memory_order_release);
    }
}

void ExternalPluginParameterUndoMonitor::poll(std::vector<ReadyChange>& ready)
{
    loggedOnThrow(
        [&] {
            const auto& list = processor.getParameters();
            // The plug-in's list may have grown or shrunk since construction; the smaller count
            // keeps the index inside both.
            const int count = std::min(list.size(), static_cast<int>(parameters.size()));
            for (int index = 0; index < count; ++index)
            {
                auto* parameter = list[index];
                if (parameter == nullptr)
                    continue;
                auto& state = *parameters[static_cast<std::size_t>(index)];

                // Loaded before the value: in the other order, a callback between the two loads
                // could be marked as seen while its value was missed.
                const auto changes = state.changeCount.load(std::memory_order_acquire);
                const bool inGesture = state.gestureActive.load(std::memory_order_relaxed);
                if (changes != state.seenChangeCount)
                {
                    // The start is taken only when a change opens. A move from 0.2 through 0.5 to
                    // 0.8 keeps 0.2 and gives one change.
                    if (! state.pending)
                    {
                        state.pending = true;
                        state.pendingStartValue = state.committedValue;
                    }
                    state.seenChangeCount = changes;
                    state.quietPolls = 0;
                }
                else if (state.pending && ! inGesture)
                {
                    // Not counted during a gesture, so a held knob does not settle however long it
                    // rests. Without a gesture, the poll that sees the last callback sets 0 and
                    // the next four count to 4, so the change settles about 133 ms later at 30 Hz.
                    ++state.quietPolls;
                }

                if (! state.pending || inGesture)
                    continue;
                // Consumed only here, so an end that arrives later is kept for the next poll.
                const bool ended = state.gestureEnded.exchange(false, std::memory_order_relaxed);
                if (! ended && state.quietPolls < quietPollsToSettle)
                    continue;

                const float settled = state.value.load(std::memory_order_relaxed);
                // Closed before the difference is tested, so a change that returns to its start,
                // 0.5 to 0.7 to 0.5, is forgotten and does not stay pending.
                state.pending = false;
                state.quietPolls = 0;
                state.committedValue = settled;
                if (std::abs(state.pendingStartValue - settled) <= smallestRecordedChange)
                    continue;
                ready.push_back(readyChange(*parameter, index, state.pendingStartValue, settled));
            }
        },
        "parameter monitor poll exception effect=" + detail::utf8(effectId));
}

ExternalPluginParameterUndoMonitor::ReadyChange
ExternalPluginParameterUndoMonitor::readyChange(juce::AudioProcessorParameter& parameter, int index, float oldValue,
                                                float newValue)
{
    ReadyChange change;
    change.locator.effectId = effectId;
    change.locator.parameterIndex = parameter.getParameterIndex();
    // Parameters of other types, and those whose id call throws, keep an empty id and are located
    // by index.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter))
        loggedOnThrow([&] { change.locator.parameterId = hosted->getParameterID().toStdString(); },
                      "parameter id exception");

    const auto numbered = "PARAMETER " + juce::String(index + 1);
    change.parameterName = numbered;
    loggedOnThrow(
        [&] {
            // A name that is blank or throws leaves the numbered one: index 0 reads "PARAMETER 1".
            const auto name = platform::upperCaseText(parameter.getName(80).trim());
            if (name.isNotEmpty())
                change.parameterName = name;
        },
        "parameter display name exception index=" + juce::String(index));
    change.pluginName = safeProcessorName(processor, "parameter-monitor");
    change.oldValue = oldValue;
    change.newValue = newValue;
    return change;
}

void ExternalPluginParameterUndoMonitor::settleAt(int parameterIndex, float writtenValue)
{
    auto* state = stateFor(parameterIndex);
    if (state == nullptr)
        return;
    state->value.store(writtenValue, std::memory_order_relaxed);
    state->committedValue = writtenValue;
    state->pendingStartValue = writtenValue;
    state->pending = false;
    state->quietPolls = 0;
    // Takes the callbacks counted so far as seen; otherwise the next poll would open a change for
    // them.
    state->seenChangeCount = state->changeCount.load(std::memory_order_acquire);
    state->gestureEnded.store(false, std::memory_order_relaxed);
}

} // namespace nolk::desktop
