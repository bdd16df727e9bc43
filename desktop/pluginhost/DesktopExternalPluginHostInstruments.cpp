// Hosted instruments on the audio thread: note events queued for the next render, and the
// render of one whole prepared block whose first samples are added into the engine's buffer.
// Like inserts, nothing here locks, allocates, logs or waits.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"

#include "audio/effects/NonFiniteSamples.h"

#include <algorithm>

namespace nolk::desktop
{

void DesktopExternalPluginHost::Impl::queueInstrumentMidi(const std::string& effectId,
                                                          const juce::MidiMessage& message) noexcept
{
    const auto hash = effectIdHash(effectId);
    const RealtimeCall call(realtimeSlotForEffectIdHash(hash), hash);
    if (call.slot == nullptr)
        return;
    auto& slot = *call.slot;
    // The queue's room was reserved at preparation; beyond it an event is dropped, never grown.
    if (slot.instrumentMidiEvents >= Slot::instrumentMidiCapacity)
    {
        slot.droppedMidiEvents.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (callPluginOnAudioThread(slot, ExternalPluginRealtimeReport::Kind::midiQueueFailed,
                                [&] { slot.instrumentMidi.addEvent(message, 0); }))
        ++slot.instrumentMidiEvents;
}

bool DesktopExternalPluginHost::Impl::processExternalInstrument(const std::string& effectId,
                                                                juce::AudioBuffer<float>& buffer, int startSample,
                                                                int numSamples) noexcept
{
    if (numSamples < 1 || startSample < 0 || startSample >= buffer.getNumSamples())
        return false;
    const int samples = std::min(numSamples, buffer.getNumSamples() - startSample);

    const auto hash = effectIdHash(effectId);
    const RealtimeCall call(realtimeSlotForEffectIdHash(hash), hash);
    if (call.slot == nullptr)
        return false;
    auto& slot = *call.slot;

    if (pausedForEditor(slot, true))
        return false; // the queued notes wait for the pause to end
    auto& rendered = slot.instrumentBuffer;
    if (rendered.getNumChannels() == 0 || rendered.getNumSamples() < samples || buffer.getNumChannels() == 0)
        return false;

    // Always one whole prepared block: the plug-in's time moves by that much whatever is used.
    rendered.clear();
    const auto started = processClockMicros();
    const bool processed = callPluginOnAudioThread(slot, ExternalPluginRealtimeReport::Kind::instrumentProcessFailed,
                                                   [&] { call.processor->processBlock(rendered, slot.instrumentMidi); });
    const auto finished = processClockMicros();

    if (processed)
    {
        recordPluginProcessTime(slot, samples, finished >= started ? finished - started : 0);
        updateLatencyFromAudioThread(slot, *call.processor);
        if (! rendered.hasBeenCleared())
        {
            // What is not a number or infinite never reaches the track: it would stay in every
            // filter and line after the instrument.
            const int channels = std::min(buffer.getNumChannels(), rendered.getNumChannels());
            int replaced = 0;
            for (int channel = 0; channel < channels; ++channel)
            {
                replaced += audio::replaceNonFiniteSamples(rendered.getWritePointer(channel), samples);
                buffer.addFrom(channel, startSample, rendered, channel, 0, samples);
            }
            noteNonFiniteOutput(slot, replaced, true);
        }
    }
    slot.instrumentMidi.clear();
    slot.instrumentMidiEvents = 0;
    return processed;
}

} // namespace nolk::desktop
