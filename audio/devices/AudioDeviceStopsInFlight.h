#pragma once

#include <chrono>

namespace juce
{
class AudioDeviceManager;
}

namespace nolk::audio
{

// Device stops being delivered on a thread of the device's own. A sound server's shutdown notice
// runs the callbacks' audioDeviceStopped on its client library's thread, and that library cancels
// and joins the thread as soon as another client of it opens: a device scan or open on the
// message thread while the stop still runs tears the stop apart (and ends the process). So the
// callbacks mark their stop, and scans and opens first wait until no such stop runs.
// The client library is one per process, so the count is too.
class AudioDeviceStopsInFlight
{
public:
    // Counts the stop for as long as it lives, unless it runs on the message thread (whose own
    // scans come after it anyway).
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool counted = false;
    };

    static int count() noexcept;
    // Whether no stop ran any more before the limit passed; a stop that never ends (one waiting
    // for the message thread) cannot hold the caller longer than that.
    static bool waitUntilNoneRun(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Before a recovery opens new clients: no stop runs, and the manager's device is not one whose
    // notice has begun (it forgets its rate first, then stops its callbacks, then closes). A device
    // left open without a rate for good holds the caller at most `dyingLimit`. Scans that run as
    // often as a paint only wait for the stops, never for such a device.
    static void waitUntilDeviceSettles(juce::AudioDeviceManager& deviceManager,
                                       std::chrono::milliseconds dyingLimit = std::chrono::seconds(1));
};

} // namespace nolk::audio
