#include "tests/support/JackProbeClient.h"

#include "tests/support/MessageLoop.h"

#include <algorithm>
#include <chrono>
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
    // The scan opens a client of its own, which a loaded server may refuse for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (type->scanForDevices(), !type->getDeviceNames(true).contains("system"))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            failure = "the JACK server offers no capture ports";
            return;
        }
        juce::Thread::sleep(500);
    }
    device.reset(type->createDevice({}, "system"));
    if (device == nullptr)
    {
        failure = "the probe's JACK client did not open";
        return;
    }
    // The framework calls back only for ports it has seen connected. It looks right after
    // connecting them to the server's capture ports, and a loaded server may not show the new
    // connections yet; its later notice is delivered on this thread's message loop. So the probe
    // delivers messages until it hears its first block, and opens again (the connections are in
    // place by then) if it hears none.
    juce::BigInteger inputChannels;
    inputChannels.setRange(0, 2, true);
    for (;;)
    {
        failure = device->open(inputChannels, {}, 48000.0, 128);
        if (failure.isNotEmpty())
        {
            device.reset();
            return;
        }
        device->start(this);
        if (dispatchMessagesUntil([this] { return blocks.load() > 0; }, std::chrono::seconds(5)))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            failure = "the probe's JACK client is given no blocks";
            device->close();
            device.reset();
            return;
        }
    }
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
