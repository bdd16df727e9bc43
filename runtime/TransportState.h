#pragma once

#include <cstdint>

namespace nolk::runtime
{

// What the user asked the transport to do: 0 stopped, 1 playing, 2 record armed, 3 recording.
// Bookkeeping only; the audio engine is driven elsewhere.
class TransportState
{
public:
    static constexpr std::int32_t stopped = 0;
    static constexpr std::int32_t playing = 1;
    static constexpr std::int32_t recordArmed = 2;
    static constexpr std::int32_t recording = 3;

    // The state a snapshot value stands for: callers holding only the value ask the same
    // questions of it.
    static constexpr TransportState fromSnapshot(std::int32_t snapshot) noexcept
    {
        TransportState state;
        state.value = snapshot;
        return state;
    }

    void stop() noexcept { value = stopped; }
    void play() noexcept { value = value == recordArmed ? recording : playing; }
    void toggleRecordArm() noexcept;

    constexpr bool isStopped() const noexcept { return value == stopped; }
    constexpr bool isPlaying() const noexcept { return value == playing || value == recording; }
    constexpr bool isRecordingArmed() const noexcept { return value == recordArmed; }
    constexpr bool isRecording() const noexcept { return value == recording; }
    constexpr std::int32_t getSnapshot() const noexcept { return value; }

private:
    std::int32_t value { stopped };
};

} // namespace nolk::runtime
