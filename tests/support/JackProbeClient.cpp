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
    double blockEnergy = 0.0;
    for (int channel = 0; channel < std::min(inputChannels, 2); ++channel)
        if (input[channel] != nullptr)
        {
            auto& state = highPassState[static_cast<std::size_t>(channel)];
            for (int i = 0; i < samples; ++i)
            {
                // Transposed direct form II.
                const double in = input[channel][i];
                const double out = highPass.b0 * in + state[0];
                state[0] = highPass.b1 * in - highPass.a1 * out + state[1];
                state[1] = highPass.b2 * in - highPass.a2 * out;
                blockEnergy += out * out;
            }
        }
    if (inputChannels > 0 && input[0] != nullptr)
    {
        std::int64_t crossed = 0;
        for (int i = 0; i < samples; ++i)
        {
            const float sample = input[0][i];
            if (std::abs(sample) < 0.01f)
                continue;
            if (lastLoudSample != 0.0f && (sample > 0.0f) != (lastLoudSample > 0.0f))
                ++crossed;
            lastLoudSample = sample;
        }
        crossingCount.store(crossingCount.load() + crossed);
    }
    crossingSamples.store(crossingSamples.load() + samples);
    highSum.store(highSum.load() + blockEnergy);
    highSamples.store(highSamples.load() + static_cast<std::int64_t>(samples) * std::min(inputChannels, 2));
    for (int channel = 0; channel < outputChannels; ++channel)
        if (output[channel] != nullptr)
            juce::FloatVectorOperations::clear(output[channel], samples);
    blocks.fetch_add(1);
}

double JackProbeClient::crossingFrequencyHz(const Crossings& from, const Crossings& to) const noexcept
{
    const auto samples = to.samples - from.samples;
    const auto rate = deviceRate.load();
    if (samples <= 0 || rate <= 0.0)
        return 0.0;
    // Two crossings a period.
    return static_cast<double>(to.count - from.count) * 0.5 * rate / static_cast<double>(samples);
}

void JackProbeClient::audioDeviceAboutToStart(juce::AudioIODevice* startingDevice)
{
    deviceRate.store(startingDevice != nullptr ? startingDevice->getCurrentSampleRate() : 0.0);
    // A Butterworth high-pass at 1 kHz.
    const double rate = startingDevice != nullptr && startingDevice->getCurrentSampleRate() > 0.0
                            ? startingDevice->getCurrentSampleRate()
                            : 48000.0;
    const double w0 = juce::MathConstants<double>::twoPi * 1000.0 / rate;
    const double alpha = std::sin(w0) / juce::MathConstants<double>::sqrt2;
    const double cosine = std::cos(w0);
    const double a0 = 1.0 + alpha;
    highPass = { (1.0 + cosine) / 2.0 / a0, -(1.0 + cosine) / a0, (1.0 + cosine) / 2.0 / a0, -2.0 * cosine / a0,
                 (1.0 - alpha) / a0 };
    highPassState = {};
}

double JackProbeClient::bandPowerDecibels(const BandEnergy& from, const BandEnergy& to)
{
    const auto samples = to.samples - from.samples;
    const double power = samples > 0 ? (to.sumOfSquares - from.sumOfSquares) / static_cast<double>(samples) : 0.0;
    return power > 0.0 ? 10.0 * std::log10(power) : -200.0;
}

} // namespace nolk::test
