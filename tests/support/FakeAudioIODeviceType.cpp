/*
 * Backs a JUCE device type with a list of devices that a test can change while devices made from
 * it are in use. createDevice hands out either a fixed-setup device from the map or a scripted
 * one, which keeps a reference to its type and looks itself up there by name. Opening a scripted
 * device also writes to the type: it counts the open, records the request and, on success, takes
 * the name off the stopped list. Because of that reference, the type must outlive the scripted
 * devices it created.
 */
#include "tests/support/FakeAudioIODeviceType.h"

#include <algorithm>

namespace nolk::test
{

juce::StringArray numberedChannelNames(const juce::String& prefix, int count)
{
    juce::StringArray names;
    for (int channel = 1; channel <= count; ++channel)
        names.add(prefix + " " + juce::String(channel));
    return names;
}

// A device of the script, looked up by name at every question, so that a script change reaches
// devices already made. Opening keeps only the channels the device has, as real drivers do.
class FakeScriptedAudioIODevice final : public juce::AudioIODevice
{
public:
    // The device takes the output's name when there is one, else the input's. Rates, buffer sizes,
    // latencies and the stopped state are looked up under that one name, so with two different
    // names they come from the output device.
    FakeScriptedAudioIODevice(FakeAudioIODeviceType& owner, const juce::String& outputName,
                              const juce::String& inputName)
        : juce::AudioIODevice(outputName.isNotEmpty() ? outputName : inputName, owner.getTypeName()),
          type(owner),
          outputName(outputName),
          inputName(inputName)
    {
    }

    juce::StringArray getOutputChannelNames() override { return channels(outputName, false); }
    juce::StringArray getInputChannelNames() override { return channels(inputName, true); }
    juce::Array<double> getAvailableSampleRates() override { return main().sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return main().bufferSizes; }
    int getDefaultBufferSize() override { return main().defaultBufferSize; }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                      int size) override
    {
        // Counted and recorded before the checks, so a test sees failed opens too.
        ++type.opens;
        type.lastRequest = { outputName, inputName, inputs, outputs, rate, size };
        // Closing first means that a failed open leaves the device closed, even if it was running
        // before.
        close();
        if ((outputName.isNotEmpty() && type.findDevice(outputName) == nullptr)
            || (inputName.isNotEmpty() && type.findDevice(inputName) == nullptr))
            return "Fake device is gone";
        // The hook gets the request just recorded. It is not reached when a named device has left
        // the list.
        if (type.openFailure)
            if (auto error = type.openFailure(type.lastRequest); error.isNotEmpty())
                return error;
        activeInputs = inputs;
        // Clears the 1024 bits from the channel count upwards: with two input channels, a request
        // for channels 0 to 3 keeps 0 and 1.
        activeInputs.setRange(getInputChannelNames().size(), 1024, false);
        activeOutputs = outputs;
        activeOutputs.setRange(getOutputChannelNames().size(), 1024, false);
        const auto& device = main();
        // An unlisted rate falls back to the first listed one: a device with only 48000 that is
        // asked for 44100 opens at 48000.
        currentRate = device.sampleRates.contains(rate) ? rate : device.sampleRates[0];
        // The default size is accepted even if the list lacks it; other unlisted sizes become the
        // default.
        currentSize = device.bufferSizes.contains(size) || size == device.defaultBufferSize ? size
                                                                                             : device.defaultBufferSize;
        opened = true;
        // A device that stopped runs again once it is opened anew.
        auto& stopped = type.stopped;
        stopped.erase(std::remove(stopped.begin(), stopped.end(), getName()), stopped.end());
        return {};
    }

    void close() override
    {
        opened = false;
        playing = false;
    }

    // Removing or stopping a device leaves the opened flag set, and this check is what makes it
    // report closed. If addDevice brings the name back, the device counts as open again without a
    // new open call.
    bool isOpen() override
    {
        const auto& name = getName();
        return opened && type.findDevice(name) != nullptr && !type.isStopped(name);
    }
    void start(juce::AudioIODeviceCallback*) override { playing = opened; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing && isOpen(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return opened ? currentSize : main().defaultBufferSize; }
    double getCurrentSampleRate() override { return opened ? currentRate : main().sampleRates[0]; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return opened ? activeOutputs : juce::BigInteger(); }
    juce::BigInteger getActiveInputChannels() const override { return opened ? activeInputs : juce::BigInteger(); }
    int getOutputLatencyInSamples() override { return main().outputLatencySamples; }
    int getInputLatencyInSamples() override { return main().inputLatencySamples; }

private:
    // For a name no longer listed, the static default entry answers (48000 and 512), so callers
    // need no null check. Otherwise the reference points into the type's vector, so use it at once
    // and don't keep it across addDevice or removeDevice.
    const FakeScriptedDevice& main() const
    {
        static const FakeScriptedDevice none;
        if (const auto* device = type.findDevice(getName()))
            return *device;
        return none;
    }

    juce::StringArray channels(const juce::String& name, bool input) const
    {
        const auto* device = type.findDevice(name);
        if (device == nullptr)
            return {};
        return input ? device->inputChannelNames : device->outputChannelNames;
    }

    FakeAudioIODeviceType& type;
    juce::String outputName;
    juce::String inputName;
    juce::BigInteger activeInputs;
    juce::BigInteger activeOutputs;
    double currentRate = 0.0;
    int currentSize = 0;
    bool opened = false;
    bool playing = false;
};

FakeAudioIODeviceType::FakeAudioIODeviceType(std::map<juce::String, FakeAudioDeviceSetup> outputDevices,
                                             const juce::String& typeName)
    : juce::AudioIODeviceType(typeName), devices(std::move(outputDevices))
{
}

FakeAudioIODeviceType::FakeAudioIODeviceType(const juce::String& typeName,
                                             std::vector<FakeScriptedDevice> scriptedDevices)
    : juce::AudioIODeviceType(typeName), scripted(std::move(scriptedDevices))
{
}

// Map devices come first, sorted by name, and only as outputs. Scripted ones follow in the order
// added, and one with both kinds of channel appears in both lists.
juce::StringArray FakeAudioIODeviceType::getDeviceNames(bool wantInputNames) const
{
    juce::StringArray names;
    if (!wantInputNames)
        for (const auto& [name, setup] : devices)
            names.add(name);
    for (const auto& device : scripted)
        if (!(wantInputNames ? device.inputChannelNames : device.outputChannelNames).isEmpty())
            names.add(device.name);
    return names;
}

int FakeAudioIODeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return getDeviceNames(forInput).isEmpty() ? -1 : 0;
}

// The lookup goes by the device's single name, so a device made from different output and input
// names is found as an input only if an input shares the output's name.
int FakeAudioIODeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr)
        return -1;
    return getDeviceNames(asInput).indexOf(device->getName());
}

// The map is tried first, and a match there ignores the input name. Otherwise each non-empty name
// must be in the script and at least one must be given, or the result is null and nothing is
// counted. The caller owns the returned device.
juce::AudioIODevice* FakeAudioIODeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    if (const auto found = devices.find(outputDeviceName); found != devices.end())
    {
        ++created;
        return new FakeAudioIODevice(found->second, outputDeviceName, getTypeName());
    }
    if (outputDeviceName.isNotEmpty() && findDevice(outputDeviceName) == nullptr)
        return nullptr;
    if (inputDeviceName.isNotEmpty() && findDevice(inputDeviceName) == nullptr)
        return nullptr;
    if (outputDeviceName.isEmpty() && inputDeviceName.isEmpty())
        return nullptr;
    ++created;
    return new FakeScriptedAudioIODevice(*this, outputDeviceName, inputDeviceName);
}

// A second device with the same name is appended, not merged, and findDevice keeps returning the
// earlier one. Clearing the stopped entry lets a device that comes back run again.
void FakeAudioIODeviceType::addDevice(const FakeScriptedDevice& device)
{
    scripted.push_back(device);
    stopped.erase(std::remove(stopped.begin(), stopped.end(), device.name), stopped.end());
}

void FakeAudioIODeviceType::removeDevice(const juce::String& name)
{
    scripted.erase(std::remove_if(scripted.begin(), scripted.end(),
                                  [&name](const auto& device) { return device.name == name; }),
                   scripted.end());
}

// A name may be entered twice; both addDevice and a successful open remove every copy.
void FakeAudioIODeviceType::stopDevice(const juce::String& name)
{
    stopped.push_back(name);
}

// The pointer goes into the vector, so adding or removing devices can invalidate it.
const FakeScriptedDevice* FakeAudioIODeviceType::findDevice(const juce::String& name) const
{
    for (const auto& device : scripted)
        if (device.name == name)
            return &device;
    return nullptr;
}

bool FakeAudioIODeviceType::isStopped(const juce::String& name) const
{
    return std::find(stopped.begin(), stopped.end(), name) != stopped.end();
}

} // namespace nolk::test
