#include "tests/support/JackProbeClient.h"

#include <algorithm>
#include <cmath>

namespace nolk::test
{

namespace
{

// Port names only: `jack_lsp -c` indents the connections under each port.
juce::StringArray portNames(const juce::StringArray& listing)
{
    juce::StringArray names;
    for (const auto& line : listing)
        if (line.isNotEmpty() && !line.startsWithChar(' '))
            names.add(line);
    return names;
}

} // namespace

JackProbeClient::JackProbeClient(const std::function<juce::StringArray()>& listPorts)
{
    const auto before = portNames(listPorts());
    type.reset(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (type == nullptr)
    {
        failure = "the framework was built without JACK";
        return;
    }
    type->scanForDevices();
    if (!type->getDeviceNames(true).contains("system"))
    {
        failure = "the JACK server offers no capture ports";
        return;
    }
    device.reset(type->createDevice({}, "system"));
    if (device == nullptr)
    {
        failure = "the probe's JACK client did not open";
        return;
    }
    juce::BigInteger inputChannels;
    inputChannels.setRange(0, 2, true);
    failure = device->open(inputChannels, {}, 48000.0, 128);
    if (failure.isNotEmpty())
    {
        device.reset();
        return;
    }
    device->start(this);
    for (const auto& port : portNames(listPorts()))
        if (!before.contains(port) && (port.endsWith(":in_1") || port.endsWith(":in_2")))
            inputs.add(port);
    inputs.sort(false);
    if (inputs.size() != 2)
        failure = "the probe's input ports were not found: " + inputs.joinIntoString(", ");
}

JackProbeClient::~JackProbeClient()
{
    if (device != nullptr)
    {
        device->stop();
        device->close();
    }
}

void JackProbeClient::audioDeviceIOCallbackWithContext(const float* const* input, int inputChannels,
                                                       float* const* output, int outputChannels, int samples,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    float blockPeak = 0.0f;
    for (int channel = 0; channel < inputChannels; ++channel)
        if (input[channel] != nullptr)
            for (int i = 0; i < samples; ++i)
                blockPeak = std::max(blockPeak, std::abs(input[channel][i]));
    // Raised only: a reset from the test's thread is never undone by a stale value.
    auto current = loudest.load();
    while (blockPeak > current && !loudest.compare_exchange_weak(current, blockPeak))
    {
    }
    for (int channel = 0; channel < outputChannels; ++channel)
        if (output[channel] != nullptr)
            juce::FloatVectorOperations::clear(output[channel], samples);
    blocks.fetch_add(1);
}

} // namespace nolk::test
