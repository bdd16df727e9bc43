/*
 * Keeps one atomic count for the process: Scope raises it while a stop runs off the message
 * thread, and the wait functions poll it every millisecond. Nothing signals the waiter, so a wait
 * ends up to about a millisecond after the last stop does.
 */
#include "audio/devices/AudioDeviceStopsInFlight.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace nolk::audio
{

namespace
{
std::atomic<int> stopsInFlight { 0 };
}

// Decided once and kept, so the destructor lowers the count exactly when the constructor raised
// it.
AudioDeviceStopsInFlight::Scope::Scope() : counted(!juce::MessageManager::existsAndIsCurrentThread())
{
    if (counted)
        stopsInFlight.fetch_add(1);
}

AudioDeviceStopsInFlight::Scope::~Scope()
{
    if (counted)
        stopsInFlight.fetch_sub(1);
}

int AudioDeviceStopsInFlight::count() noexcept
{
    return stopsInFlight.load();
}

bool AudioDeviceStopsInFlight::waitUntilNoneRun(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (stopsInFlight.load() > 0)
    {
        // The count is tested before the deadline, so a limit of zero still answers true when no
        // stop runs.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void AudioDeviceStopsInFlight::waitUntilDeviceSettles(juce::AudioDeviceManager& deviceManager,
                                                      std::chrono::milliseconds dyingLimit)
{
    // Both waits ignore their result, so the caller goes on after at most about 5 + 1 + 5 seconds
    // with the default limits, even if a stop still runs.
    waitUntilNoneRun();
    const auto dying = [&deviceManager] {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && device->getCurrentSampleRate() <= 0.0;
    };
    const auto deadline = std::chrono::steady_clock::now() + dyingLimit;
    while (dying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The stop that began meanwhile.
    waitUntilNoneRun();
}

} // namespace nolk::audio
