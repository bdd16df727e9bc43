#include "desktop/recording/DesktopSystemAudioCapture.h"

#include "desktop/recording/SystemAudioCaptureFifo.h"
#include "platform/SystemAudioCaptureBackend.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
constexpr double defaultSampleRate = 48000.0;
} // namespace

bool isPermissionDeniedDetail(const juce::String& detail)
{
    const auto text = detail.toLowerCase();
    return text.contains("permission") || text.contains("denied") || text.contains("not authorized")
           || text.contains("not authorised");
}

class DesktopSystemAudioCapture::Impl final : public platform::SystemAudioCaptureSink
{
public:
    explicit Impl(std::unique_ptr<platform::SystemAudioCaptureBackend> backendToUse)
        : backend(backendToUse != nullptr ? std::move(backendToUse) : platform::createSystemAudioCaptureBackend())
    {
        fields.supported = backend->isSupported();
        fields.available = fields.supported;
        if (fields.supported)
            fifo.prepare(SystemAudioCaptureFifo::capacityForRate(defaultSampleRate));
    }

    ~Impl() override
    {
        stop(); // the backend's thread is gone before the queue it writes to
    }

    bool isSupported() const
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        return fields.supported;
    }

    bool start(double sampleRate, int channels)
    {
        stop();
        const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRate;
        const int channelCount = channels >= 2 ? 2 : 1;
        // Prepared even when no system capture answered before: one may answer now.
        fifo.prepare(SystemAudioCaptureFifo::capacityForRate(rate));

        update([&](Fields& status) {
            const bool supported = status.supported;
            status = Fields {};
            status.supported = supported;
            status.available = supported;
            status.state = "STARTING";
            status.detail = backend->startingDetail();
            status.sampleRate = rate;
            status.channelCount = channelCount;
        });

        const auto result = backend->start(rate, channelCount, *this);
        using Outcome = platform::SystemAudioCaptureStartResult::Outcome;
        if (result.outcome == Outcome::started)
        {
            const double deliveredRate = result.deliveredSampleRate > 0.0 ? result.deliveredSampleRate : rate;
            update([&](Fields& status) {
                status.supported = true;
                status.available = true;
                status.running = true;
                status.permissionDenied = false;
                status.state = "ACTIVE";
                status.detail = "System audio capture active.";
                status.sampleRate = deliveredRate;
            });
            juce::Logger::writeToLog("Nolk Studio system audio capture: active sampleRate="
                                     + juce::String(deliveredRate, 1) + " channels=" + juce::String(channelCount));
            return true;
        }

        backend->stop(); // whatever the failed start had built goes
        const bool denied = result.outcome == Outcome::permissionDenied;
        // Asked again after a plain failure, which may mean the system's capture went away; a
        // time-out has already made the caller wait long enough.
        const bool stillSupported = result.outcome == Outcome::timedOut ? isSupported() : backend->isSupported();
        update([&](Fields& status) {
            status.supported = stillSupported;
            status.available = false;
            status.running = false;
            status.state = denied ? "PERMISSION_DENIED" : "ERROR";
            status.detail = result.detail;
            status.permissionDenied = denied
                                      || (result.outcome == Outcome::failed && isPermissionDeniedDetail(result.detail));
        });
        if (denied)
            juce::Logger::writeToLog("Nolk Studio system audio capture: permission denied");
        return false;
    }

    int read(juce::AudioBuffer<float>& destination) { return fifo.read(destination); }

    void stop()
    {
        backend->stop();
        fifo.reset();
        update([](Fields& status) {
            status.running = false;
            status.state = "IDLE";
        });
    }

    Status status() const
    {
        Status snapshot;
        {
            const juce::SpinLock::ScopedLockType hold(lock);
            snapshot.supported = fields.supported;
            snapshot.available = fields.available;
            snapshot.running = fields.running;
            snapshot.permissionDenied = fields.permissionDenied;
            snapshot.state = fields.state;
            snapshot.detail = fields.detail;
            snapshot.sampleRate = fields.sampleRate;
            snapshot.channelCount = fields.channelCount;
        }
        snapshot.queuedSamples = fifo.readyFrames();
        snapshot.droppedSamples = fifo.droppedFrames();
        return snapshot;
    }

    // --- The backend's thread --------------------------------------------------------------

    void appendAudio(const platform::SystemAudioDelivery& delivery) noexcept override { fifo.append(delivery); }

    void streamStoppedWithError(const juce::String& description) override
    {
        update([&](Fields& status) {
            status.available = true;
            status.running = false;
            status.permissionDenied = isPermissionDeniedDetail(description);
            status.state = "ERROR";
            status.detail = description;
        });
    }

private:
    // The status fields both threads write.
    struct Fields
    {
        bool supported { false };
        bool available { false };
        bool running { false };
        bool permissionDenied { false };
        juce::String state { "IDLE" };
        juce::String detail;
        double sampleRate { 0.0 };
        int channelCount { 0 };
    };

    template <typename Change>
    void update(Change&& change)
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        change(fields);
    }

    std::unique_ptr<platform::SystemAudioCaptureBackend> backend;
    mutable juce::SpinLock lock;
    Fields fields;
    SystemAudioCaptureFifo fifo;
};

DesktopSystemAudioCapture::DesktopSystemAudioCapture() : DesktopSystemAudioCapture(nullptr) {}

DesktopSystemAudioCapture::DesktopSystemAudioCapture(std::unique_ptr<platform::SystemAudioCaptureBackend> backend)
    : impl(std::make_unique<Impl>(std::move(backend)))
{
}

DesktopSystemAudioCapture::~DesktopSystemAudioCapture() = default;

bool DesktopSystemAudioCapture::isSupported() const
{
    return impl->isSupported();
}

bool DesktopSystemAudioCapture::start(double sampleRate, int channels)
{
    return impl->start(sampleRate, channels);
}

int DesktopSystemAudioCapture::read(juce::AudioBuffer<float>& destination)
{
    return impl->read(destination);
}

void DesktopSystemAudioCapture::stop()
{
    impl->stop();
}

DesktopSystemAudioCapture::Status DesktopSystemAudioCapture::status() const
{
    return impl->status();
}

} // namespace nolk::desktop
