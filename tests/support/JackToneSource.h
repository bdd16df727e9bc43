#pragma once

// A JACK client of the test's own with two output ports playing a steady sine, so that an
// application's device inputs hear something on a dummy server whose capture ports are silent.
// Like the probe it talks to libjack itself, under a name of its own.
#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace nolk::test
{

class JackToneSource final
{
public:
    // Opens on the server JACK_DEFAULT_SERVER names in this process (waiting up to two minutes
    // while a loaded server refuses clients) and plays `frequency` Hz at `level` on both ports.
    JackToneSource(double frequency, float level);
    ~JackToneSource();

    JackToneSource(const JackToneSource&) = delete;
    JackToneSource& operator=(const JackToneSource&) = delete;

    bool isOpen() const noexcept { return client != nullptr && outputs.size() == 2; }
    const juce::String& problem() const noexcept { return failure; }
    // "<client>:out_1" and "<client>:out_2".
    const juce::StringArray& outputPorts() const noexcept { return outputs; }

private:
    static int processCallback(jack_nframes_t frames, void* self);
    void process(int samples) noexcept;

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> ports {};
    juce::StringArray outputs;
    juce::String failure;
    double phase = 0.0;
    double phaseStep = 0.0;
    float amplitude = 0.0f;
};

} // namespace nolk::test
