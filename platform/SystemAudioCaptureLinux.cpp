// System audio on Linux: what the desktop sound server's default output plays, recorded from
// that output's monitor source as 32-bit float frames at the rate asked for (the server
// converts). The stream's callbacks run on the connection's own thread and only copy into the
// sink.

#include "platform/PulseClientLibrary.h"
#include "platform/PulseSoundServerConnection.h"
#include "platform/SystemAudioCaptureBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace nolk::platform
{

namespace
{
constexpr const char* soundServerClientName = "Nolk Studio";
constexpr const char* monitorStreamName = "System audio recording";
// The server's name for the monitor of whatever output is the default one.
constexpr const char* defaultOutputMonitor = "@DEFAULT_MONITOR@";
// Each of the two steps of a start (connect, open the stream) waits at most this long.
constexpr std::chrono::milliseconds startStepTimeout { 5000 };
// Whether a server answers is asked on the message thread: a live one answers in milliseconds.
constexpr std::chrono::milliseconds supportProbeTimeout { 2000 };
// How much audio the server gathers before it hands a block over.
constexpr pa_usec_t monitorFragmentMicroseconds = 20000;

bool monitorStreamHasSettled(const PulseClientLibrary& pulse, pa_stream* stream)
{
    const auto state = pulse.stream_get_state(stream);
    return state == PA_STREAM_READY || ! PA_STREAM_IS_GOOD(state);
}

class PulseMonitorCaptureBackend final : public SystemAudioCaptureBackend
{
public:
    ~PulseMonitorCaptureBackend() override { stop(); }

    bool isSupported() const override
    {
        PulseSoundServerConnection probe;
        return probe.connect(soundServerClientName, supportProbeTimeout).connected;
    }

    juce::String startingDetail() const override { return "Starting system audio capture from the sound server."; }

    SystemAudioCaptureStartResult start(double sampleRate, int channels, SystemAudioCaptureSink& target) override
    {
        stop();
        auto result = openMonitorStream(sampleRate, channels, target);
        if (result.outcome != SystemAudioCaptureStartResult::Outcome::started)
            stop();
        return result;
    }

    void stop() override
    {
        if (stream != nullptr)
        {
            const PulseSoundServerConnection::Lock hold(connection);
            const auto& pulse = connection.library();
            pulse.stream_set_read_callback(stream, nullptr, nullptr);
            pulse.stream_set_state_callback(stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pulse.stream_get_state(stream)))
                pulse.stream_disconnect(stream);
            pulse.stream_unref(stream);
            stream = nullptr;
        }
        connection.disconnect(); // the loop's thread is gone: no call into the sink comes any more
        sink = nullptr;
    }

private:
    using Outcome = SystemAudioCaptureStartResult::Outcome;

    SystemAudioCaptureStartResult openMonitorStream(double sampleRate, int channels, SystemAudioCaptureSink& target)
    {
        const auto connected = connection.connect(soundServerClientName, startStepTimeout);
        if (connected.timedOut)
            return { Outcome::timedOut, "Timed out while connecting to the sound server.", 0.0 };
        if (! connected.connected)
            return { Outcome::failed,
                     "System audio capture needs a running sound server (PulseAudio or PipeWire), and none answered: "
                         + connected.error,
                     0.0 };

        const PulseSoundServerConnection::Lock hold(connection);
        const auto& pulse = connection.library();
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = static_cast<std::uint32_t>(
            std::clamp(std::lround(std::isfinite(sampleRate) ? sampleRate : 0.0), 1L, static_cast<long>(PA_RATE_MAX)));
        spec.channels = static_cast<std::uint8_t>(channels >= 2 ? 2 : 1);
        pa_channel_map channelMap {};
        pulse.channel_map_init_auto(&channelMap, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        stream = pulse.stream_new(connection.context(), monitorStreamName, &spec, &channelMap);
        if (stream == nullptr)
            return { Outcome::failed, "The sound server refused a recording stream: " + connection.lastError(), 0.0 };

        format.channelsPerFrame = spec.channels;
        frameBytes = pulse.frame_size(&spec);
        sink = &target;
        delivering = false;
        pulse.stream_set_state_callback(stream, &PulseMonitorCaptureBackend::streamStateChanged, this);
        pulse.stream_set_read_callback(stream, &PulseMonitorCaptureBackend::streamReadable, this);

        pa_buffer_attr buffering {};
        buffering.maxlength = static_cast<std::uint32_t>(-1);
        buffering.tlength = static_cast<std::uint32_t>(-1);
        buffering.prebuf = static_cast<std::uint32_t>(-1);
        buffering.minreq = static_cast<std::uint32_t>(-1);
        buffering.fragsize = static_cast<std::uint32_t>(pulse.usec_to_bytes(monitorFragmentMicroseconds, &spec));
        const bool settled =
            pulse.stream_connect_record(stream, defaultOutputMonitor, &buffering, PA_STREAM_ADJUST_LATENCY) == 0
            && connection.waitLocked([this, &pulse] { return monitorStreamHasSettled(pulse, stream); }, startStepTimeout);
        if (pulse.stream_get_state(stream) == PA_STREAM_READY)
        {
            delivering = true;
            const auto* delivered = pulse.stream_get_sample_spec(stream);
            return { Outcome::started, {}, delivered != nullptr ? static_cast<double>(delivered->rate) : 0.0 };
        }
        if (! settled && PA_STREAM_IS_GOOD(pulse.stream_get_state(stream)))
            return { Outcome::timedOut, "Timed out while opening the sound server's default output for recording.",
                     0.0 };
        return { Outcome::failed, "The sound server could not record its default output: " + connection.lastError(),
                 0.0 };
    }

    // --- The connection's thread, holding its lock ------------------------------------------

    static void streamReadable(pa_stream* readable, size_t, void* backend)
    {
        static_cast<PulseMonitorCaptureBackend*>(backend)->deliverReadableAudio(readable);
    }

    static void streamStateChanged(pa_stream* changed, void* backend)
    {
        static_cast<PulseMonitorCaptureBackend*>(backend)->reportStreamState(changed);
    }

    void deliverReadableAudio(pa_stream* readable) noexcept
    {
        const auto& pulse = connection.library();
        for (;;)
        {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pulse.stream_peek(readable, &data, &bytes) < 0 || bytes == 0)
                return; // nothing more now
            // A hole (no data) is audio the server lost: it stays in time as silence.
            const SystemAudioBuffer buffer { data, bytes };
            SystemAudioDelivery delivery;
            delivery.buffers = data != nullptr ? &buffer : nullptr;
            delivery.bufferCount = data != nullptr ? 1 : 0;
            delivery.format = format;
            delivery.frames = static_cast<int>(bytes / frameBytes);
            if (delivery.frames > 0 && sink != nullptr)
                sink->appendAudio(delivery);
            pulse.stream_drop(readable);
        }
    }

    void reportStreamState(pa_stream* changed)
    {
        connection.signal(); // a start may wait for this
        const auto& pulse = connection.library();
        // Only a stream that was delivering ends by itself: a failing start answers its caller.
        if (! delivering || PA_STREAM_IS_GOOD(pulse.stream_get_state(changed)) || sink == nullptr)
            return;
        delivering = false;
        sink->streamStoppedWithError("The sound server stopped the system audio recording: "
                                     + connection.lastError());
    }

    PulseSoundServerConnection connection;
    pa_stream* stream { nullptr };
    SystemAudioCaptureSink* sink { nullptr };
    SystemAudioSampleFormat format;
    size_t frameBytes { sizeof(float) * 2 };
    bool delivering { false }; // written and read under the connection's lock
};
} // namespace

std::unique_ptr<SystemAudioCaptureBackend> createSystemAudioCaptureBackend()
{
    return std::make_unique<PulseMonitorCaptureBackend>();
}

} // namespace nolk::platform
