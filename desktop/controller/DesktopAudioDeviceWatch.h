#pragma once

#include "audio/devices/SafeAudioDeviceStatus.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::desktop
{

// Keeps the audio device running: reacts to the device manager's change messages by re-applying
// what depends on the device or by recovering the stored setup, and watches the engine's callback
// count so a device that stopped calling back while audio is needed is recovered too, at most once
// per recoveryIntervalMs. Message thread only; it never waits for the audio thread, it only
// compares two readings of the callback count taken one check apart.
class DesktopAudioDeviceWatch
{
public:
    static constexpr int stalledChecksBeforeRecovery = 2;
    static constexpr double recoveryIntervalMs = 5000.0;

    struct WatchdogState
    {
        std::uint64_t callbackCount = 0; // the engine's count at the last check
        int stalledChecks = 0;           // consecutive live checks without progress
        double lastRecoveryMs = 0.0;     // 0: none since audio was last seen running
    };

    // Every entry must be set.
    struct Ports
    {
        std::function<std::uint64_t()> engineCallbackCount;
        std::function<bool()> deviceIsUsable;
        // Transport playing or recording, count-in, armed inputs, input recording or a live bounce.
        std::function<bool()> audioIsNeeded;
        // The coordinator's recovery with its first-output fallback; empty on success.
        std::function<juce::String(const juce::String& reason)> recoverFromStoredSettings;
        // Closes a device that is open but no longer calls back, so that the recovery opens a
        // new one rather than keeping it (the framework keeps an unchanged setup's device).
        std::function<void()> closeStalledDevice;
        std::function<audio::SafeAudioDeviceStatus()> coordinatorStatus;
        // What a usable device gets again after a change, in this order.
        std::function<void()> syncTimelineHardwareInputState;
        // The render-ahead block size for the device's block size, which a sound server may
        // have changed.
        std::function<void()> followDeviceBlockSize;
        std::function<void()> publishRoutingNow;
        std::function<void()> syncRecordingMetronomeState;
        std::function<void()> restorePlaybackTarget;
        std::function<void()> refreshSettingsAudioPage;
        std::function<void(const juce::String& reason)> logDeviceState;
        std::function<void(const juce::String& line)> log;
        std::function<void()> publishDiagnosticsSessionState;
        std::function<double()> millisecondClock;
    };

    explicit DesktopAudioDeviceWatch(Ports ports);

    // A change message of the device manager; ignored while one is being handled, since the
    // recovery itself reopens the device and so sends more of them.
    void handleDeviceChanged();
    // The 2-second check of the controller's timer.
    void runWatchdog();
    // Compares the engine's count with the last check's and records the outcome.
    bool callbackIsLive();

    // The engine's count now becomes the last seen one, with no stalled checks: a device just
    // (re)opened is not taken for a stalled one.
    void resetBaseline();

    const WatchdogState& state() const noexcept { return watchdog; }
    bool isRecovering() const noexcept { return recovering; }

private:
    // After a recovery attempt: the failure line, or the inputs and the active-device line.
    void reportRecovery(const juce::String& error, const juce::String& failureKind,
                        const juce::String& failureReason, const juce::String& recoveredReason);

    Ports ports;
    WatchdogState watchdog;
    bool recovering = false;
    // The change message a failed recovery posts is its own echo, not news about the devices.
    bool echoOfFailedRecoveryPending = false;
};

} // namespace nolk::desktop
