/*
 * Plays one sine on two JACK output ports until the object is destroyed. The constructor opens the
 * client, sets the phase step and registers the ports before it activates, since the process
 * callback uses all of them from then on. Each callback then fills one block and leaves the phase
 * for the next. A setup failure leaves a message in failure and the list of port names empty.
 */
#include "tests/support/JackToneSource.h"

#include "platform/LibraryThreadCancellation.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace nolk::test
{

JackToneSource::JackToneSource(double frequency, float level) : amplitude(level)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    jack_status_t status {};
    while ((client = jack_client_open("nolk_tone", JackNoStartServer, &status)) == nullptr)
    {
        // Checked only after a refused try, so at least one is made; with half a second between
        // them, 120 seconds allow about 240.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            failure = "the tone's JACK client did not open (status " + juce::String(static_cast<int>(status)) + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Radians per sample: 480 Hz at a rate of 48000 gives 2π / 100, a period of 100 samples.
    phaseStep = juce::MathConstants<double>::twoPi * frequency / static_cast<double>(jack_get_sample_rate(client));
    for (std::size_t channel = 0; channel < ports.size(); ++channel)
    {
        const auto name = "out_" + std::to_string(channel + 1);
        ports[channel] = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (ports[channel] == nullptr)
        {
            failure = "the tone could not register " + juce::String(name);
            // The client stays open here for the destructor to close; isOpen() is still false, as
            // no output names were added.
            return;
        }
    }
    if (jack_set_process_callback(client, &JackToneSource::processCallback, this) != 0 || jack_activate(client) != 0)
    {
        failure = "the tone's JACK client did not start";
        jack_client_close(client);
        // Null keeps the destructor from closing the client a second time.
        client = nullptr;
        return;
    }
    // Read back from the server, which may have changed the requested name if another client held
    // it.
    const juce::String clientName(jack_get_client_name(client));
    outputs.add(clientName + ":out_1");
    outputs.add(clientName + ":out_2");
}

JackToneSource::~JackToneSource()
{
    if (client != nullptr)
    {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

int JackToneSource::processCallback(jack_nframes_t frames, void* self)
{
    // jack_deactivate cancels this thread asynchronously: never inside the noexcept block.
    nolk::platform::withThreadCancellationHeldOff(
        [&] { static_cast<JackToneSource*>(self)->process(static_cast<int>(frames)); });
    return 0;
}

void JackToneSource::process(int samples) noexcept
{
    std::array<float*, 2> output {};
    for (std::size_t channel = 0; channel < ports.size(); ++channel)
        output[channel] = static_cast<float*>(jack_port_get_buffer(ports[channel], static_cast<jack_nframes_t>(samples)));
    for (int i = 0; i < samples; ++i)
    {
        const auto sample = amplitude * static_cast<float>(std::sin(phase));
        phase += phaseStep;
        for (auto* channel : output)
            if (channel != nullptr)
                channel[i] = sample;
    }
    // Wrapped, not reset, so the next block carries on the wave without a click and the phase
    // never grows large enough to lose precision.
    phase = std::fmod(phase, juce::MathConstants<double>::twoPi);
}

} // namespace nolk::test
