#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// What the transport says of the audio device: nothing while it plays, else why PLAY and the pads
// are silent. A device can be gone ("NO AUDIO DEVICE") or stay open without calling back (a sound
// server's client whose server died: "AUDIO DEVICE NOT RESPONDING"); the text clears as soon as
// the callback runs again. Message thread only; fed by the controller's timer.
class DesktopAudioDeviceStateText
{
public:
    static constexpr double silentCallbackMs = 1500.0;

    // The text for now, from whether a usable device is open and the engine's callback count.
    juce::String update(bool deviceUsable, std::uint64_t callbackCount, double nowMs);

private:
    std::optional<std::uint64_t> lastCount;
    double lastAdvanceMs = 0.0;
};

} // namespace nolk::desktop
