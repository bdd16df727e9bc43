#pragma once

namespace nolk::audio
{

// The engine's time source for callback timing and playhead time stamps. Both must come from
// the same clock, and tests substitute a clock they step themselves so that nothing sleeps.
// Read on the audio thread: an implementation must not allocate, lock or wait.
class AudioClock
{
public:
    virtual ~AudioClock() = default;
    // Seconds on a monotonic scale; only differences matter.
    virtual double nowSeconds() const noexcept = 0;
};

// The process's monotonic high-resolution clock.
const AudioClock& systemAudioClock() noexcept;

} // namespace nolk::audio
