#include "desktop/controller/DesktopAudioDeviceWatch.h"

namespace nolk::desktop
{

DesktopAudioDeviceWatch::DesktopAudioDeviceWatch(Ports portsToUse) : ports(std::move(portsToUse))
{
}

void DesktopAudioDeviceWatch::handleDeviceChanged()
{
    if (recovering)
        return;

    const juce::ScopedValueSetter<bool> clearOnEveryWayOut(recovering, true, false);

    if (ports.deviceIsUsable())
    {
        echoOfFailedRecoveryPending = false;
        ports.syncTimelineHardwareInputState();
        ports.followDeviceBlockSize();
        ports.publishRoutingNow();
        ports.syncRecordingMetronomeState();
        ports.restorePlaybackTarget();
        resetBaseline();
        ports.refreshSettingsAudioPage();
        ports.logDeviceState("device-change");
        ports.publishDiagnosticsSessionState();
        return;
    }

    // A recovery that opened nothing still changed the setup, and so posted a change message of
    // its own: recovering again for it would loop for as long as no device exists.
    if (echoOfFailedRecoveryPending)
    {
        echoOfFailedRecoveryPending = false;
        return;
    }

    const auto error = ports.recoverFromStoredSettings("desktop-device-change");
    ports.refreshSettingsAudioPage();
    reportRecovery(error, "recovery ", " reason=desktop-device-change", "device-change-recovered");
}

void DesktopAudioDeviceWatch::runWatchdog()
{
    if (recovering || ports.coordinatorStatus().recovering)
        return;

    // An idle application is never recovered, and the first check after audio becomes needed
    // compares against a count at most one period old.
    if (! ports.audioIsNeeded())
    {
        resetBaseline();
        return;
    }

    if (ports.deviceIsUsable())
    {
        if (callbackIsLive())
        {
            watchdog.lastRecoveryMs = 0.0;
            return;
        }
        if (watchdog.stalledChecks < stalledChecksBeforeRecovery)
            return;
    }
    else
    {
        watchdog.stalledChecks = 0;
    }

    const auto now = ports.millisecondClock();
    if (watchdog.lastRecoveryMs > 0.0 && now - watchdog.lastRecoveryMs < recoveryIntervalMs)
        return;
    watchdog.lastRecoveryMs = now;

    if (ports.deviceIsUsable())
        ports.closeStalledDevice();
    const auto error = ports.recoverFromStoredSettings("desktop-watchdog");
    ports.refreshSettingsAudioPage();
    reportRecovery(error, "watchdog recovery ", {}, "watchdog-recovered");
}

bool DesktopAudioDeviceWatch::callbackIsLive()
{
    const auto count = ports.engineCallbackCount();
    if (count == watchdog.callbackCount)
    {
        ++watchdog.stalledChecks;
        return false;
    }
    watchdog.callbackCount = count;
    watchdog.stalledChecks = 0;
    return true;
}

void DesktopAudioDeviceWatch::resetBaseline()
{
    watchdog.callbackCount = ports.engineCallbackCount();
    watchdog.stalledChecks = 0;
}

void DesktopAudioDeviceWatch::reportRecovery(const juce::String& error, const juce::String& failureKind,
                                             const juce::String& failureReason, const juce::String& recoveredReason)
{
    echoOfFailedRecoveryPending =
        ports.coordinatorStatus().state == audio::SafeAudioDeviceStatus::errorState;

    // A recovery with a warning (non-empty text) is reported like a failure, with its state.
    if (error.isNotEmpty())
    {
        ports.log("Nolk Studio desktop audio: " + failureKind + ports.coordinatorStatus().state + failureReason
                  + " error=" + error);
        ports.publishDiagnosticsSessionState();
        return;
    }

    ports.syncTimelineHardwareInputState();
    ports.logDeviceState(recoveredReason);
    ports.publishDiagnosticsSessionState();
}

} // namespace nolk::desktop
