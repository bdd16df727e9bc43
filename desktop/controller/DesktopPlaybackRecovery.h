#pragma once

#include "domain/PlaybackTarget.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nolk::desktop
{

// Puts the engine's sequencer back on what the project plays after the device was (re)opened or
// the playback target changed: the song, the sequence or the pattern of the target, then, when
// the project's transport runs, the sequencer transport again with the automation of its start
// tick. A source that cannot be set stops the sequencer rather than letting it play something
// else. Message thread only.
class DesktopPlaybackRecovery
{
public:
    // Every entry must be set.
    struct Ports
    {
        std::function<domain::PlaybackTarget()> activePlaybackTarget;
        // The project session's transport: playing or recording.
        std::function<bool()> projectTransportRunning;
        std::function<void()> setArrangementSongSource;
        // The target's sequence (or the first one) as the source, creating none; false when
        // there is none.
        std::function<bool()> activateSequenceSource;
        std::function<std::uint64_t()> playbackPatternId;
        std::function<bool(std::uint64_t patternId)> setPatternSource;
        std::function<void()> clearPlaybackSource;
        std::function<void()> stopSequencerTransport;
        std::function<bool()> sequencerTransportPlaying;
        // A count-in runs: a device stop leaves it standing, and it starts the transport itself.
        std::function<bool()> sequencerCountInActive;
        std::function<std::int64_t()> sequencerPlayheadTick;
        // Cached by the caller until the model changes.
        std::function<bool()> projectHasPlayableAutomation;
        std::function<void(std::int64_t tick)> publishAutomationForTick;
        std::function<void()> clearAutomation;
        std::function<void(std::int64_t tick)> playSequencerTransportFromTick;
        // The audio watchdog's last seen callback count := now, stalled checks := 0.
        std::function<void()> resetWatchdogBaseline;
        // How many times the device started calling the engine (which then forgets what played).
        std::function<std::uint64_t()> deviceStarts;
    };

    explicit DesktopPlaybackRecovery(Ports ports);

    // After a device recovery or change: the target resumed at the engine's playhead when the
    // device started again since the last time (one that went on calling back through the change,
    // as through a new period, still plays it: resuming would jump back to the tick and cost a
    // block), and the watchdog counting from now, so it does not take the reopening for a stall.
    // A count-in that was running goes on and starts the transport at its end.
    void restorePlaybackAfterAudioDeviceRecovery();
    void applyActivePlaybackTargetToAuditionEngine(bool resumeAtPlayhead);
    // Nothing unless the project's transport runs. Without resumeAtPlayhead a sequencer already
    // playing is left alone and a stopped one starts from tick 0.
    void resumeSequencerTransportIfProjectRunning(bool resumeAtPlayhead);

private:
    void stopWithoutSource();

    Ports ports;
    std::optional<std::uint64_t> deviceStartsWhenRestored;
};

} // namespace nolk::desktop
