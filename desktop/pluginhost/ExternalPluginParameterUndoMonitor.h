#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolk::desktop
{

// Where one parameter of one hosted plug-in lives: found again by effect id, then by the
// hosted parameter's id when it has one, else by its index in the processor's list.
struct PluginParameterLocator
{
    std::string effectId;
    std::string parameterId;
    std::int32_t parameterIndex { -1 };

    bool operator==(const PluginParameterLocator& other) const
    {
        return effectId == other.effectId && parameterId == other.parameterId
            && parameterIndex == other.parameterIndex;
    }
};

// Listens to one hosted plug-in's parameter and gesture callbacks, which may arrive on any
// thread (the audio thread included), and only stores and counts what they report: relaxed
// atomics, no lock, no allocation, no log. The message thread polls it at 30 Hz and decides when
// a change has settled: at its gesture's end, or after 4 polls without a callback.
//
// Owned by the plug-in's slot, which destroys it before the instance it listens to.
class ExternalPluginParameterUndoMonitor final : public juce::AudioProcessorListener
{
public:
    static constexpr int quietPollsToSettle = 4;
    // Smaller differences between the start and the end of a change are no change.
    static constexpr float smallestRecordedChange = 0.000001f;

    // The poll's view of one parameter. The first four fields are written by the callbacks.
    struct ParameterState
    {
        std::atomic<float> value { 0.0f };
        std::atomic<std::int32_t> changeCount { 0 };
        std::atomic<bool> gestureActive { false };
        std::atomic<bool> gestureEnded { false };
        // Message thread only.
        std::int32_t seenChangeCount { 0 };
        float committedValue { 0.0f };
        float pendingStartValue { 0.0f };
        std::int32_t quietPolls { 0 };
        bool pending { false };
    };

    // One settled change, ready for an undo step.
    struct ReadyChange
    {
        PluginParameterLocator locator;
        // Upper case, or "PARAMETER " and the one-based position.
        juce::String parameterName;
        juce::String pluginName;
        float oldValue { 0.0f };
        float newValue { 0.0f };
    };

    // Takes every parameter's present value as its resting value and starts listening. A plug-in
    // that throws meanwhile gets a monitor without states, which records nothing; that is logged.
    // suppressFlag is set while the host writes a value back itself: callbacks are then ignored.
    ExternalPluginParameterUndoMonitor(std::string effectId, juce::AudioProcessor& processor,
                                       const std::atomic<bool>& suppressFlag);
    ~ExternalPluginParameterUndoMonitor() override;

    ExternalPluginParameterUndoMonitor(const ExternalPluginParameterUndoMonitor&) = delete;
    ExternalPluginParameterUndoMonitor& operator=(const ExternalPluginParameterUndoMonitor&) = delete;

    // Any thread.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    // Message thread, with the slot's lock held: moves every parameter on by one poll and
    // appends the changes that settled with a difference. Never throws; a plug-in that throws
    // ends the poll (logged), and what was appended before stays.
    void poll(std::vector<ReadyChange>& ready);
    // Message thread: a value the host wrote into the parameter at this index is its resting
    // value; what the plug-in reported before is forgotten.
    void settleAt(int parameterIndex, float writtenValue);

    const std::string& getEffectId() const noexcept { return effectId; }
    bool isListening() const noexcept { return listening; }
    std::size_t stateCount() const noexcept { return parameters.size(); }

private:
    ParameterState* stateFor(int index) const noexcept;
    ReadyChange readyChange(juce::AudioProcessorParameter& parameter, int index, float oldValue, float newValue);

    std::string effectId;
    juce::AudioProcessor& processor;
    const std::atomic<bool>& suppressFlag;
    std::vector<std::unique_ptr<ParameterState>> parameters;
    bool listening { false };
};

} // namespace nolk::desktop
