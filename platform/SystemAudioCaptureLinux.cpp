// System audio capture has no backend on this platform yet: it reports itself unsupported and
// every start fails with a detail the user can read.

#include "platform/SystemAudioCaptureBackend.h"

namespace nolk::platform
{

namespace
{
class UnsupportedSystemAudioCaptureBackend final : public SystemAudioCaptureBackend
{
public:
    bool isSupported() const override { return false; }

    juce::String startingDetail() const override { return "Starting system audio capture."; }

    SystemAudioCaptureStartResult start(double, int, SystemAudioCaptureSink&) override
    {
        return { SystemAudioCaptureStartResult::Outcome::failed,
                 "System audio capture is not supported on this platform.", 0.0 };
    }

    void stop() override {}
};
} // namespace

std::unique_ptr<SystemAudioCaptureBackend> createSystemAudioCaptureBackend()
{
    return std::make_unique<UnsupportedSystemAudioCaptureBackend>();
}

} // namespace nolk::platform
