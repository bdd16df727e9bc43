#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// What went wrong in one slot on the audio thread, kept until the message thread reports it.
// The audio thread cannot record a load status, post a problem or log: all of those lock or
// allocate. It writes the facts into this fixed record instead and raises `pending` last; the
// housekeeping tick (or the next preparation or status read) turns them into the texts.
//
// A failure unpublishes the slot, so until the slot is prepared again the audio thread writes
// nothing more here; the message thread collects the record before it prepares the slot again.
class ExternalPluginRealtimeReport
{
public:
    enum class Kind : std::uint8_t
    {
        bufferLayoutMismatch,
        processFailed,
        instrumentProcessFailed,
        midiQueueFailed
    };

    // Audio thread: a buffer the slot was not prepared for.
    void layoutMismatch(int requiredChannels, int preparedBlockSize, int gotChannels, int gotSamples) noexcept;
    // Audio thread, in a catch block: the exception's text (null for one that is not a standard
    // exception), cut to the record's capacity.
    void failure(Kind kind, const char* exceptionText) noexcept;
    // Audio thread: the first skip of an editor pause.
    void editorSkip(bool instrument) noexcept;
    // Audio thread: the plug-in's output held samples that were not finite, which the host
    // replaced by silence. Only the first such block since the last clear is reported; the
    // slot's statistics count every sample.
    void nonFiniteOutput(bool instrument, int samples) noexcept;

    // Message thread. The failure written since the last take, if any: its result and the log
    // line that goes with it.
    struct Taken
    {
        ExternalPluginLoadResult result;
        juce::String logEvent;
    };
    std::optional<Taken> takeFailure(const juce::String& effectId);
    // The log line of a pending editor skip, empty when none.
    juce::String takeEditorSkip(const juce::String& effectId);
    // The log line of a pending first non-finite output, empty when none.
    juce::String takeNonFiniteOutput(const juce::String& effectId);

    // Message thread, with the slot off the audio path: forget everything.
    void clear() noexcept;

    static constexpr std::size_t messageCapacity = 256;

private:
    std::atomic<bool> pending { false };
    Kind kind { Kind::processFailed };
    std::array<int, 4> numbers {};
    bool hasText { false };
    std::array<char, messageCapacity> text {};

    // What a pending flag holds: which kind of processing reported, if any.
    enum PendingProcess : int
    {
        nothingPending = 0,
        insertPending = 1,
        instrumentPending = 2,
    };
    static constexpr int pendingFor(bool instrument) noexcept { return instrument ? instrumentPending : insertPending; }

    std::atomic<int> editorSkipPending { nothingPending };

    std::atomic<bool> nonFiniteOutputSeen { false };
    std::atomic<int> nonFiniteOutputPending { nothingPending };
    int nonFiniteOutputSamples { 0 };              // published by the pending flag
};

} // namespace nolk::desktop
