#pragma once

#include <functional>

namespace nolk::desktop
{

// What the controller does each time the device coordinator reports a device running again,
// in this order: the armed tracks' inputs first, so that the engine re-prepares for the block
// size the new device runs at, then routing and the metronome, and only then playback.
struct DesktopAudioDeviceRecoverySteps
{
    std::function<void()> syncTimelineHardwareInputs;
    std::function<void()> reprepareForRenderAheadBlockSize;
    std::function<void()> publishRoutingNow;
    std::function<void()> reapplyMetronome;
    std::function<void()> restorePlayback;

    void run() const;
};

} // namespace nolk::desktop
