#include "tests/support/JackProbeClient.h"

#include "platform/LibraryThreadCancellation.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <thread>

namespace nolk::test
{

JackProbeClient::JackProbeClient()
{
    // A loaded server may refuse new clients for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    jack_status_t status {};
    while ((client = jack_client_open("nolk_probe", JackNoStartServer, &status)) == nullptr)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            failure = "the probe's JACK client did not open (status " + juce::String(static_cast<int>(status)) + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    deviceRate.store(static_cast<double>(jack_get_sample_rate(client)));
    prepareHighPass(deviceRate.load());
    for (std::size_t channel = 0; channel < ports.size(); ++channel)
    {
        const auto name = "in_" + std::to_string(channel + 1);
        ports[channel] = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (ports[channel] == nullptr)
        {
            failure = "the probe could not register " + juce::String(name);
            return;
        }
    }
    if (jack_set_process_callback(client, &JackProbeClient::processCallback, this) != 0 || jack_activate(client) != 0)
    {
        failure = "the probe's JACK client did not start";
        jack_client_close(client);
        client = nullptr;
        return;
    }
    const juce::String clientName(jack_get_client_name(client));
    inputs.add(clientName + ":in_1");
    inputs.add(clientName + ":in_2");
    while (blocks.load() == 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            failure = "the probe's JACK client is given no blocks";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

JackProbeClient::~JackProbeClient()
{
    if (client != nullptr)
    {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

int JackProbeClient::processCallback(jack_nframes_t frames, void* self)
{
    // jack_deactivate cancels this thread asynchronously: never inside the noexcept block.
    nolk::platform::withThreadCancellationHeldOff(
        [&] { static_cast<JackProbeClient*>(self)->process(static_cast<int>(frames)); });
    return 0;
}

void JackProbeClient::process(int samples) noexcept
{
    std::array<const float*, 2> input {};
    for (std::size_t channel = 0; channel < ports.size(); ++channel)
        input[channel] = static_cast<const float*>(jack_port_get_buffer(ports[channel], static_cast<jack_nframes_t>(samples)));
    const int inputChannels = static_cast<int>(input.size());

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
    trackSilence(input, samples);
    crossingSamples.store(crossingSamples.load() + samples);
    highSum.store(highSum.load() + blockEnergy);
    highSamples.store(highSamples.load() + static_cast<std::int64_t>(samples) * std::min(inputChannels, 2));
    blocks.fetch_add(1);
}

void JackProbeClient::trackSilence(const std::array<const float*, 2>& input, int samples) noexcept
{
    if (silenceResetRequested.exchange(false))
    {
        loudSinceSilenceReset = false;
        silentRun.store(0);
        longestSilence.store(0);
    }
    constexpr float silentBelow = 1.0e-4f;
    auto run = silentRun.load();
    for (int i = 0; i < samples; ++i)
    {
        bool silent = true;
        for (const auto* channel : input)
            if (channel != nullptr && std::abs(channel[i]) >= silentBelow)
                silent = false;
        if (!silent)
        {
            if (loudSinceSilenceReset)
                longestSilence.store(std::max(longestSilence.load(), run));
            loudSinceSilenceReset = true;
            run = 0;
        }
        else if (loudSinceSilenceReset)
        {
            ++run;
        }
    }
    silentRun.store(run);
}

bool JackProbeClient::connectFrom(const juce::String& source, int channel) const
{
    if (client == nullptr || channel < 0 || channel >= inputs.size())
        return false;
    const int result = jack_connect(client, source.toRawUTF8(), inputs[channel].toRawUTF8());
    return result == 0 || result == EEXIST;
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

void JackProbeClient::prepareHighPass(double rate) noexcept
{
    // A Butterworth high-pass at 1 kHz.
    if (rate <= 0.0)
        rate = 48000.0;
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
