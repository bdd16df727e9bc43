#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace nolk::audio
{

// A device of another type, watched: everything goes to the device it wraps, and its blocks are
// counted on the way. A device whose blocks stopped coming while it was started (the framework's
// ALSA device ends its thread without a word when a write fails, as it does when the sound
// server behind its plug-in goes) reports itself closed, so a recovery makes a new one instead of
// keeping it. Its type looks at it with `checkStalled`.
class WatchedAudioDevice final : public juce::AudioIODevice
{
public:
    // How long a started device may go without a block, at least (and at least eight periods).
    static constexpr double stallLimitMs = 300.0;

    // The devices of one type that exist, and how many opened (message thread); shared, so that
    // a device that outlives its type finds it still.
    struct Family
    {
        juce::Array<WatchedAudioDevice*> devices;
        int opened = 0;
    };

    // Made by its type from these device names.
    WatchedAudioDevice(std::unique_ptr<juce::AudioIODevice> watched, std::shared_ptr<Family> family,
                       juce::String outputDeviceName, juce::String inputDeviceName);
    ~WatchedAudioDevice() override;

    // The wrapped device; none once it was closed apart.
    juce::AudioIODevice* watchedDevice() const noexcept { return closedApart ? nullptr : inner.get(); }
    const juce::String& outputName() const noexcept { return output; }
    const juce::String& inputName() const noexcept { return input; }
    // Message thread: whether the device was started and has had no block for too long now
    // (`nowMs` on the high-resolution millisecond counter); once it has, it stays stalled.
    bool checkStalled(double nowMs);
    bool hasStalled() const noexcept { return stalled; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override;
    // A stalled device is stopped here and then closed apart, on a thread of its own that holds
    // only the wrapped device: the framework's ALSA device waits up to two seconds for a write
    // that cannot end once its server went.
    void close() override;
    bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    bool hasControlPanel() const override;
    bool showControlPanel() override;
    bool setAudioPreprocessingEnabled(bool enabled) override;
    int getXRunCount() const noexcept override;

private:
    // Between the wrapped device and the callback it was started with: counts the blocks and hands
    // the callback this device rather than the wrapped one.
    class CountingCallback final : public juce::AudioIODeviceCallback
    {
    public:
        explicit CountingCallback(WatchedAudioDevice& ownerToUse) : owner(ownerToUse) {}
        void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                              int numOutputs, int numSamples,
                                              const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart(juce::AudioIODevice*) override;
        void audioDeviceStopped() override;
        void audioDeviceError(const juce::String& message) override;

        std::atomic<juce::AudioIODeviceCallback*> target { nullptr };
        std::atomic<std::uint64_t> blocks { 0 };

    private:
        WatchedAudioDevice& owner;
    };

    // Shared with the thread that closes it apart.
    std::shared_ptr<juce::AudioIODevice> inner;
    bool closedApart = false;
    const std::shared_ptr<Family> family;
    const juce::String output, input;
    CountingCallback counting { *this };
    bool started = false;
    bool stalled = false;
    std::uint64_t blocksSeen = 0;
    double blocksSeenAtMs = 0.0;
};

} // namespace nolk::audio
