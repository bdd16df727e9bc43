#include "tests/support/JackProbeClient.h"

#include "platform/LibraryThreadCancellation.h"

#include <jack/statistics.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <thread>

namespace nolk::test
{

namespace
{
// A late cycle's frames and missed frames and the xrun flag, in one record field.
constexpr int missedShift = 20;
constexpr std::int64_t xrunBit = std::int64_t { 1 } << 62;
constexpr std::int64_t framesMask = (std::int64_t { 1 } << missedShift) - 1;
// Shorter silences are the tone's own near its crossings or noise, never a lost block.
constexpr std::int64_t loggedSilenceFrames = 8;
} // namespace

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
    if (jack_set_process_callback(client, &JackProbeClient::processCallback, this) != 0
        || jack_set_xrun_callback(client, &JackProbeClient::xrunCallback, this) != 0 || jack_activate(client) != 0)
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

int JackProbeClient::xrunCallback(void* self)
{
    // The server's own account: JACK's server tells every client of a cycle a client missed, on
    // the client's notification thread; PipeWire's library calls it in the process thread.
    auto* probe = static_cast<JackProbeClient*>(self);
    probe->xrunDelayMicros.store(static_cast<std::int64_t>(jack_get_xrun_delayed_usecs(probe->client)));
    probe->xrunCount.fetch_add(1);
    return 0;
}

void JackProbeClient::process(int samples) noexcept
{
    timeCycle(samples);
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
        trackCrossings(input[0], samples);
    trackSilence(input, samples);
    crossingSamples.store(crossingSamples.load() + samples);
    highSum.store(highSum.load() + blockEnergy);
    highSamples.store(highSamples.load() + static_cast<std::int64_t>(samples) * std::min(inputChannels, 2));
    blocks.fetch_add(1);
}

void JackProbeClient::timeCycle(int samples) noexcept
{
    // Whether this cycle came late: the probe ran after the next cycle's planned start, the
    // server skipped it for cycles before (its frame time jumped) or reported an xrun since the
    // last cycle. Such a cycle can cost the probe a block of the player's sound.
    jack_nframes_t cycleFrame = 0;
    jack_time_t cycleStart = 0, nextCycleStart = 0;
    float periodMicros = 0.0f;
    std::int64_t lateMicros = 0, missedFrames = 0;
    if (jack_get_cycle_times(client, &cycleFrame, &cycleStart, &nextCycleStart, &periodMicros) == 0)
    {
        const auto now = jack_get_time();
        if (nextCycleStart > cycleStart && now > nextCycleStart)
            lateMicros = static_cast<std::int64_t>(now - nextCycleStart);
        // The frame time wraps at 2^32; a jump of seconds is a restart, not a skip.
        const auto skipped = static_cast<std::int64_t>(static_cast<jack_nframes_t>(cycleFrame - static_cast<jack_nframes_t>(nextCycleFrame)));
        if (nextCycleFrame >= 0 && skipped > 0 && static_cast<double>(skipped) < 4.0 * deviceRate.load())
            missedFrames = skipped;
        nextCycleFrame = static_cast<std::int64_t>(static_cast<jack_nframes_t>(cycleFrame + static_cast<jack_nframes_t>(samples)));
    }
    const int xruns = xrunCount.load();
    const bool xrun = xruns != xrunsSeenByProcess;
    xrunsSeenByProcess = xruns;
    // How late the server says the cycle it reported was (PipeWire's library may count it in
    // another unit; no xrun explains more than a second of silence).
    if (xrun)
        lateMicros = std::max(lateMicros, std::min<std::int64_t>(xrunDelayMicros.load(), 1000000));
    if (lateMicros > 0 || missedFrames > 0 || xrun)
        logs->lateCycles.add(crossingSamples.load(),
                         (static_cast<std::int64_t>(samples) & framesMask) | (missedFrames << missedShift) | (xrun ? xrunBit : 0),
                         lateMicros);
}

void JackProbeClient::trackCrossings(const float* input, int samples) noexcept
{
    // Sign changes between samples louder than 0.01 (silence and the noise floor count nothing),
    // each placed between its two samples in proportion to their levels.
    const auto first = crossingSamples.load();
    std::int64_t crossed = 0;
    for (int i = 0; i < samples; ++i)
    {
        const float sample = input[i];
        if (std::abs(sample) < 0.01f)
            continue;
        const auto at = first + i;
        if (lastLoudSample != 0.0f && (sample > 0.0f) != (lastLoudSample > 0.0f))
        {
            ++crossed;
            const double before = std::abs(lastLoudSample);
            const double crossing = static_cast<double>(lastLoudAt)
                                    + static_cast<double>(at - lastLoudAt) * before / (before + std::abs(sample));
            if (lastCrossingAt >= 0.0)
                logs->halfPeriods.add(at, std::llround((crossing - lastCrossingAt) * 256.0), 0);
            lastCrossingAt = crossing;
        }
        lastLoudSample = sample;
        lastLoudAt = at;
    }
    crossingCount.store(crossingCount.load() + crossed);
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
    const auto first = crossingSamples.load();
    auto run = silentRun.load();
    for (int i = 0; i < samples; ++i)
    {
        bool silent = true;
        for (const auto* channel : input)
            if (channel != nullptr && std::abs(channel[i]) >= silentBelow)
                silent = false;
        if (!silent)
        {
            if (loggedRun >= loggedSilenceFrames)
                logs->silences.add(first + i - loggedRun, loggedRun, 0);
            loggedRun = 0;
            loudHeard = true;
            if (loudSinceSilenceReset)
                longestSilence.store(std::max(longestSilence.load(), run));
            loudSinceSilenceReset = true;
            run = 0;
        }
        else
        {
            if (loudHeard && ++loggedRun == 1)
                openSilenceStart.store(first + i);
            if (loudSinceSilenceReset)
                ++run;
        }
    }
    openSilenceFrames.store(loggedRun);
    silentRun.store(run);
}

bool JackProbeClient::connectFrom(const juce::String& source, int channel) const
{
    if (client == nullptr || channel < 0 || channel >= inputs.size())
        return false;
    const int result = jack_connect(client, source.toRawUTF8(), inputs[channel].toRawUTF8());
    return result == 0 || result == EEXIST;
}

HeardStretch JackProbeClient::heardSince(Mark from) const
{
    HeardStretch stretch;
    for (const auto& record : logs->silences.records())
        if (record.first + record.second > from.sample)
            stretch.silences.push_back({ record.first, record.second });
    // The silence going on now counts as far as it has come.
    const auto openFrames = openSilenceFrames.load();
    const auto openStart = openSilenceStart.load();
    if (openFrames >= loggedSilenceFrames && openStart + openFrames > from.sample)
        stretch.silences.push_back({ openStart, openFrames });
    for (const auto& record : logs->lateCycles.records())
        if (record.first >= from.sample - 4 * (record.second & framesMask))
            stretch.lateCycles.push_back({ record.first, record.second & framesMask,
                                           (record.second & ~xrunBit) >> missedShift, record.third,
                                           (record.second & xrunBit) != 0 });
    for (const auto& record : logs->halfPeriods.records())
        if (record.first >= from.sample)
            stretch.halfPeriods.push_back({ record.first, static_cast<double>(record.second) / 256.0 });
    return stretch;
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

bool JackProbeClient::waitForFrames(Mark from, std::int64_t frames, std::chrono::milliseconds stillLimit) const
{
    using Clock = std::chrono::steady_clock;
    // The longest stretch a test waits for (a few seconds of sound) comes well within this even at
    // a twentieth of the server's speed.
    constexpr auto hangGuard = std::chrono::minutes(10);
    const auto began = Clock::now();
    auto lastCount = mark().sample;
    auto lastMoved = began;
    while (mark().sample - from.sample < frames)
    {
        const auto now = Clock::now();
        if (const auto count = mark().sample; count != lastCount)
        {
            lastCount = count;
            lastMoved = now;
        }
        else if (now - lastMoved >= stillLimit)
            return false;
        if (now - began >= hangGuard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace nolk::test
