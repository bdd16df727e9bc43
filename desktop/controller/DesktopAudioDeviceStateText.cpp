#include "desktop/controller/DesktopAudioDeviceStateText.h"

namespace nolk::desktop
{

juce::String DesktopAudioDeviceStateText::update(bool deviceUsable, std::uint64_t callbackCount, double nowMs)
{
    // A device (re)opened, or a callback that ran, starts the wait again.
    if (!deviceUsable || !lastCount.has_value() || *lastCount != callbackCount)
        lastAdvanceMs = nowMs;
    lastCount = callbackCount;
    if (!deviceUsable)
        return "NO AUDIO DEVICE";
    if (nowMs - lastAdvanceMs > silentCallbackMs)
        return "AUDIO DEVICE NOT RESPONDING";
    return {};
}

} // namespace nolk::desktop
