/*
 * Forwards a device's whole interface to the one it wraps and detects when its audio blocks stop.
 * start() puts `counting` between the wrapped device and the real callback; the audio thread
 * raises its block counter, and checkStalled() compares that with the last count it saw. A stall
 * makes the device report itself closed, and close() then hands the wrapped device to a separate
 * thread. From then on watchedDevice() is null, and the forwarding methods answer with empty
 * values.
 */
#include "audio/devices/WatchedAudioDevice.h"

#include <algorithm>
#include <thread>

namespace nolk::audio
{

// The name and type are read for the base class before `watched` is moved into `inner`. The family
// holds a plain pointer to this object, which the destructor must take out again.
WatchedAudioDevice::WatchedAudioDevice(std::unique_ptr<juce::AudioIODevice> watched, std::shared_ptr<Family> familyToJoin,
                                       juce::String outputDeviceName, juce::String inputDeviceName)
    : juce::AudioIODevice(watched->getName(), watched->getTypeName()), inner(std::move(watched)),
      family(std::move(familyToJoin)), output(std::move(outputDeviceName)), input(std::move(inputDeviceName))
{
    family->devices.add(this);
}

WatchedAudioDevice::~WatchedAudioDevice()
{
    family->devices.removeFirstMatchingValue(this);
    // The wrapped device stops its thread before the counting callback goes.
    if (!closedApart)
        inner.reset();
}

juce::String WatchedAudioDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double sampleRate, int bufferSizeSamples)
{
    auto* device = watchedDevice();
    if (device == nullptr)
        return "The audio device stopped";
    // Both flags are cleared before the attempt, so a stalled device that was not closed apart can
    // be opened again.
    started = false;
    stalled = false;
    auto error = device->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    // Only a successful open counts, since the type's poll() reads a changed count as the lost
    // device having been replaced.
    if (error.isEmpty())
        ++family->opened;
    return error;
}

void WatchedAudioDevice::close()
{
    started = false;
    // Null after an earlier separate close, which makes a second close() do nothing.
    auto* device = watchedDevice();
    if (device == nullptr)
        return;
    if (!stalled)
    {
        device->close();
        return;
    }
    // The wrapped device calls back into this object, which may be gone before the slow close
    // ends: its callback is taken away here first. Stopping waits only for a block still running
    // (the framework's ALSA device writes outside its callback's lock), and tells the callback it
    // stopped, here and once.
    device->stop();
    // Cleared only after stop(), because audioDeviceStopped() reaches the real callback through
    // this pointer.
    counting.target.store(nullptr);
    closedApart = true;
    // The lambda copies the shared pointer, not `this`, so the wrapped device lives until its
    // close ends even if this object is destroyed meanwhile.
    std::thread([closing = inner] { closing->close(); }).detach();
}

void WatchedAudioDevice::start(juce::AudioIODeviceCallback* callback)
{
    auto* device = watchedDevice();
    if (device == nullptr)
        return;
    // Set before the wrapped device starts, which announces itself through `counting`; with no
    // target yet, audioDeviceAboutToStart() would be lost.
    counting.target.store(callback);
    if (callback == nullptr)
    {
        stop();
        return;
    }
    device->start(&counting);
    started = true;
    // The baseline is taken at the start, so a device that never delivers a first block also runs
    // into the limit. Blocks left from an earlier run do not count as new ones.
    blocksSeen = counting.blocks.load();
    blocksSeenAtMs = juce::Time::getMillisecondCounterHiRes();
}

void WatchedAudioDevice::stop()
{
    started = false;
    if (auto* device = watchedDevice())
        device->stop();
    // After the wrapped device's stop(), so that the callback still hears audioDeviceStopped().
    counting.target.store(nullptr);
}

bool WatchedAudioDevice::isOpen()
{
    auto* device = watchedDevice();
    // The wrapped device may still call itself open after its thread ended, so the stall overrides
    // its answer.
    return device != nullptr && device->isOpen() && !stalled;
}

bool WatchedAudioDevice::isPlaying()
{
    auto* device = watchedDevice();
    return device != nullptr && device->isPlaying() && !stalled;
}

// What a device closed apart answers: nothing, as a closed one.
juce::StringArray WatchedAudioDevice::getOutputChannelNames()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getOutputChannelNames() : juce::StringArray();
}

juce::StringArray WatchedAudioDevice::getInputChannelNames()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getInputChannelNames() : juce::StringArray();
}

juce::Array<double> WatchedAudioDevice::getAvailableSampleRates()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getAvailableSampleRates() : juce::Array<double>();
}

juce::Array<int> WatchedAudioDevice::getAvailableBufferSizes()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getAvailableBufferSizes() : juce::Array<int>();
}

int WatchedAudioDevice::getDefaultBufferSize()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getDefaultBufferSize() : 0;
}

// Gives the same text as open() once closed apart; an empty string would read as no error.
juce::String WatchedAudioDevice::getLastError()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getLastError() : juce::String("The audio device stopped");
}

int WatchedAudioDevice::getCurrentBufferSizeSamples()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
}

double WatchedAudioDevice::getCurrentSampleRate()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

int WatchedAudioDevice::getCurrentBitDepth()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getCurrentBitDepth() : 0;
}

juce::BigInteger WatchedAudioDevice::getActiveOutputChannels() const
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getActiveOutputChannels() : juce::BigInteger();
}

juce::BigInteger WatchedAudioDevice::getActiveInputChannels() const
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getActiveInputChannels() : juce::BigInteger();
}

int WatchedAudioDevice::getOutputLatencyInSamples()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getOutputLatencyInSamples() : 0;
}

int WatchedAudioDevice::getInputLatencyInSamples()
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getInputLatencyInSamples() : 0;
}

bool WatchedAudioDevice::hasControlPanel() const
{
    auto* device = watchedDevice();
    return device != nullptr && device->hasControlPanel();
}

bool WatchedAudioDevice::showControlPanel()
{
    auto* device = watchedDevice();
    return device != nullptr && device->showControlPanel();
}

bool WatchedAudioDevice::setAudioPreprocessingEnabled(bool enabled)
{
    auto* device = watchedDevice();
    return device != nullptr && device->setAudioPreprocessingEnabled(enabled);
}

int WatchedAudioDevice::getXRunCount() const noexcept
{
    auto* device = watchedDevice();
    return device != nullptr ? device->getXRunCount() : 0;
}

bool WatchedAudioDevice::checkStalled(double nowMs)
{
    auto* device = watchedDevice();
    // A stall sticks until the next open(). A device that is not started or not open is not timed,
    // as it owes no blocks.
    if (stalled || !started || device == nullptr || !device->isOpen())
        return stalled;
    // Only a difference matters, not how many blocks came. The time noted is that of this check
    // rather than of the block itself, so a stall is measured from the last check that saw
    // progress.
    if (const auto blocks = counting.blocks.load(); blocks != blocksSeen)
    {
        blocksSeen = blocks;
        blocksSeenAtMs = nowMs;
        return false;
    }
    const double rate = device->getCurrentSampleRate();
    // Eight buffers' worth of time, for devices with long periods. At 48000 Hz, 512 samples give
    // about 85 ms, so the 300 ms minimum applies; 4096 samples give about 683 ms, which then
    // becomes the limit. An unknown rate leaves the minimum alone.
    const double periodsMs = rate > 0.0 ? 8.0 * device->getCurrentBufferSizeSamples() * 1000.0 / rate : 0.0;
    stalled = nowMs - blocksSeenAtMs > std::max(stallLimitMs, periodsMs);
    return stalled;
}

// --- The device's thread -------------------------------------------------------------------

void WatchedAudioDevice::CountingCallback::audioDeviceIOCallbackWithContext(
    const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples,
    const juce::AudioIODeviceCallbackContext& context)
{
    // Relaxed order is enough, as the counter is only compared with an earlier value and publishes
    // no other data.
    blocks.fetch_add(1, std::memory_order_relaxed);
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // message thread clears `target` in between.
    if (auto* callback = target.load())
        callback->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
}

void WatchedAudioDevice::CountingCallback::audioDeviceAboutToStart(juce::AudioIODevice*)
{
    // Passes the watched device on, so that a callback asking it for rate or state gets the
    // stall-aware answers.
    if (auto* callback = target.load())
        callback->audioDeviceAboutToStart(&owner);
}

void WatchedAudioDevice::CountingCallback::audioDeviceStopped()
{
    if (auto* callback = target.load())
        callback->audioDeviceStopped();
}

void WatchedAudioDevice::CountingCallback::audioDeviceError(const juce::String& message)
{
    if (auto* callback = target.load())
        callback->audioDeviceError(message);
}

} // namespace nolk::audio
