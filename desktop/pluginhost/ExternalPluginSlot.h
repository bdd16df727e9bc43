#pragma once

#include "desktop/pluginhost/ExternalPluginParameterUndoMonitor.h"
#include "desktop/pluginhost/ExternalPluginProcessLog.h"
#include "desktop/pluginhost/ExternalPluginRealtimeReport.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nolk::desktop
{

// A plug-in taken out of its slot with the monitor that listens to it, its resources not yet
// released: whoever holds it finishes the release on the message thread.
struct DetachedExternalPlugin
{
    std::string effectId;
    juce::String pluginName;
    // The state the slot was last prepared with.
    domain::ExternalPluginInsertState state;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // Declared after the instance, so that it goes first.
    std::unique_ptr<ExternalPluginParameterUndoMonitor> parameterMonitor;

    // The monitor stops listening, then the instance releases its resources and is handed back
    // (the caller decides when it is destroyed).
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> finishRelease();
};

// One of the host's 32 places for a live plug-in, shared by inserts and instruments. The
// message thread changes a slot's instance and preparation only under its lock, after it has
// taken the slot off the audio path; the audio thread reads the flags and the processor pointer
// without a lock, so everything it touches is atomic.
//
// States: free (no effect id), assigned (effect id, no instance), loaded (instance, not
// prepared), published (prepared, realtimeProcessor set).
struct ExternalPluginSlot
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // Listens to the instance's parameters for undo; declared after it, so it goes first.
    std::unique_ptr<ExternalPluginParameterUndoMonitor> parameterMonitor;
    // The plug-in reference the slot was last prepared with.
    domain::ExternalPluginInsertState state;
    // The scanned description the instance was created from. Later preparations of the same
    // plug-in use it instead of the known list, which a running scan holds.
    std::optional<juce::PluginDescription> description;
    // The owner; empty when the slot is free.
    std::string effectId;
    // The revision given by the last preparation; recorded, not consulted.
    std::uint64_t revision { 0 };

    // The configuration of the last successful prepareToPlay; 0 inputs for an instrument.
    double preparedSampleRate { 0.0 };
    std::int32_t preparedBlockSize { 0 };
    std::int32_t preparedInputChannels { 0 };
    std::int32_t preparedOutputChannels { 0 };
    // The instance's last known latency, never below 0; the audio thread updates it too.
    std::atomic<std::int32_t> latencySamples { 0 };

    // Prepared for the stored configuration; the audio thread clears it on a realtime failure.
    std::atomic<bool> prepared { false };
    // state.isValid() at the last preparation.
    bool valid { false };
    // While set the audio thread leaves the slot alone (an editor is being built for it).
    std::atomic<bool> editorProcessingPaused { false };
    std::atomic<bool> editorSkipLogged { false };
    // How many of the coming process calls are logged in detail, and what they logged.
    std::atomic<std::int32_t> processLogCountdown { 0 };
    ExternalPluginProcessLog processLog;

    // The effect id's hash once published, 0 while unpublished.
    std::atomic<std::uint64_t> effectIdHash { 0 };
    // Non-null exactly while the audio thread may process the slot.
    std::atomic<juce::AudioProcessor*> realtimeProcessor { nullptr };

    // Process statistics since the last reset.
    std::atomic<std::uint64_t> processCalls { 0 };
    std::atomic<std::uint64_t> totalProcessMicros { 0 };
    std::atomic<std::uint64_t> maximumProcessMicros { 0 };
    // Sample count of the call that set the maximum.
    std::atomic<std::int32_t> maximumProcessBlockSize { 0 };
    // Samples of the output that were not finite, replaced by silence before the engine saw them.
    std::atomic<std::uint64_t> nonFiniteSamples { 0 };

    // MIDI queued for the next instrument render: room for instrumentMidiCapacity events is
    // reserved at preparation, and events beyond it are dropped and counted rather than grow
    // the buffer on the audio thread.
    static constexpr int instrumentMidiCapacity = 1024;
    juce::MidiBuffer instrumentMidi;
    int instrumentMidiEvents { 0 };
    std::atomic<std::uint64_t> droppedMidiEvents { 0 };
    // Insert work buffer, max(1, outputs) channels x block size.
    juce::AudioBuffer<float> processBuffer;
    // Instrument render buffer, outputs x block size; empty for an insert.
    juce::AudioBuffer<float> instrumentBuffer;

    // Realtime calls inside this slot now. A call counts itself in before it checks that the
    // slot is still published, so once the message thread has unpublished the slot and seen 0
    // here, no call can reach the instance any more.
    std::atomic<int> realtimeCallsInside { 0 };
    // A realtime failure or editor skip waiting for the message thread to report it.
    ExternalPluginRealtimeReport realtimeReport;

    juce::CriticalSection lock;

    bool isFree() const noexcept { return effectId.empty(); }

    // Empties the slot: the instance released and handed back (the caller decides when it is
    // destroyed), every field back to its start, the effect id cleared. Called under the lock,
    // after the slot was taken off the audio path; the realtime table and the load status are
    // the caller's.
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> release() { return detach().finishRelease(); }
    // Empties the slot as release does, but hands its instance and monitor back untouched: no
    // call into the plug-in, for a thread other than the message thread.
    [[nodiscard]] DetachedExternalPlugin detach();
    // Zeroes the process statistics.
    void resetProcessMetrics() noexcept;
    // Sizes the work buffers for a preparation (a render buffer and room for queued notes only
    // for an instrument), empties them and the note queue, and zeroes the statistics. Called
    // under the lock while the slot is off the audio path.
    void prepareWorkBuffers(int inputChannels, int outputChannels, int blockSize, bool instrument);
};

} // namespace nolk::desktop
