/*
 * Carries three kinds of event from the audio thread to the message thread: a failure, a skip
 * during an editor pause and the first non-finite output. Each writer fills its plain members,
 * where it has any, and raises its own atomic flag last with release. Each take exchanges that
 * flag back to idle, so an event is reported once and its members are read only after they were
 * published. The texts are put together in the takes, because building a juce::String can
 * allocate.
 */
#include "desktop/pluginhost/ExternalPluginRealtimeReport.h"

#include <algorithm>
#include <cstring>

namespace nolk::desktop
{

void ExternalPluginRealtimeReport::layoutMismatch(int requiredChannels, int preparedBlockSize, int gotChannels,
                                                  int gotSamples) noexcept
{
    kind = Kind::bufferLayoutMismatch;
    // takeFailure() reads these by position. A slot prepared for 2 channels and 512 samples that
    // gets 1 channel and 256 is reported as "expected 2ch/512 samples got 1ch/256 samples".
    numbers = { requiredChannels, preparedBlockSize, gotChannels, gotSamples };
    hasText = false;
    pending.store(true, std::memory_order_release);
}

void ExternalPluginRealtimeReport::failure(Kind failureKind, const char* exceptionText) noexcept
{
    kind = failureKind;
    hasText = exceptionText != nullptr;
    // Filling the array with zeros and then copying at most 255 of its 256 bytes leaves a
    // terminator after the text. A message of 300 bytes keeps its first 255, and a short one
    // carries no remains of an earlier failure.
    text.fill('\0');
    if (hasText)
        std::memcpy(text.data(), exceptionText, std::min(std::strlen(exceptionText), messageCapacity - 1));
    pending.store(true, std::memory_order_release);
}

void ExternalPluginRealtimeReport::editorSkip(bool instrument) noexcept
{
    editorSkipPending.store(pendingFor(instrument), std::memory_order_release);
}

void ExternalPluginRealtimeReport::nonFiniteOutput(bool instrument, int samples) noexcept
{
    // exchange() returns the previous value, so only the first call after a clear() gets past this
    // line. Later blocks then leave nonFiniteOutputSamples alone while the message thread may be
    // reading it.
    if (nonFiniteOutputSeen.exchange(true, std::memory_order_relaxed))
        return;
    nonFiniteOutputSamples = samples;
    nonFiniteOutputPending.store(pendingFor(instrument), std::memory_order_release);
}

std::optional<ExternalPluginRealtimeReport::Taken> ExternalPluginRealtimeReport::takeFailure(const juce::String& effectId)
{
    // The acquire half pairs with the writer's release store; without it kind, numbers and text
    // could be read before their new values are visible here.
    if (! pending.exchange(false, std::memory_order_acq_rel))
        return std::nullopt;

    const auto message = hasText ? juce::String::fromUTF8(text.data()) : juce::String();
    const auto withMessage = [&](const juce::String& prefix) {
        return hasText ? prefix + ": " + message : prefix;
    };
    const auto logSuffix = hasText ? " message=" + message : juce::String();

    switch (kind)
    {
        case Kind::bufferLayoutMismatch:
        {
            const auto mismatch = "PLUGIN PROCESS BUFFER LAYOUT MISMATCH: expected " + juce::String(numbers[0]) + "ch/"
                                + juce::String(numbers[1]) + " samples got " + juce::String(numbers[2]) + "ch/"
                                + juce::String(numbers[3]) + " samples";
            return Taken { { false, mismatch },
                           "process skipped buffer-layout effect=" + effectId + " message=" + mismatch };
        }
        case Kind::processFailed:
            return Taken { { false, withMessage("PLUGIN PROCESS FAILED") },
                           "process exception effect=" + effectId + logSuffix };
        case Kind::instrumentProcessFailed:
            return Taken { { false, withMessage("PLUGIN INSTRUMENT PROCESS FAILED") },
                           "instrument process exception effect=" + effectId + logSuffix };
        case Kind::midiQueueFailed:
            return Taken { { false, withMessage("PLUGIN MIDI QUEUE FAILED") },
                           "instrument midi queue exception effect=" + effectId + logSuffix };
    }
    // Reached only when kind holds a value outside the enum; the flag is already down by then, so
    // the record is not offered again.
    return std::nullopt;
}

juce::String ExternalPluginRealtimeReport::takeEditorSkip(const juce::String& effectId)
{
    switch (editorSkipPending.exchange(nothingPending, std::memory_order_acq_rel))
    {
        case insertPending: return "process skipped editor-lifecycle effect=" + effectId;
        case instrumentPending: return "instrument process skipped editor-lifecycle effect=" + effectId;
        default: return {};
    }
}

juce::String ExternalPluginRealtimeReport::takeNonFiniteOutput(const juce::String& effectId)
{
    const auto pendingKind = nonFiniteOutputPending.exchange(nothingPending, std::memory_order_acq_rel);
    if (pendingKind == nothingPending)
        return {};
    return juce::String(pendingKind == instrumentPending ? "instrument process" : "process")
           + " replaced non-finite output effect=" + effectId + " samples=" + juce::String(nonFiniteOutputSamples);
}

void ExternalPluginRealtimeReport::clear() noexcept
{
    pending.store(false, std::memory_order_release);
    editorSkipPending.store(nothingPending, std::memory_order_release);
    nonFiniteOutputPending.store(nothingPending, std::memory_order_release);
    // Arms the report of the first non-finite block again. takeNonFiniteOutput() lowers only the
    // pending flag, so taking the line does not by itself allow another one.
    nonFiniteOutputSeen.store(false, std::memory_order_release);
    hasText = false;
}

} // namespace nolk::desktop
