#pragma once

namespace nolk::sequencer
{

// Sequences are numbered 1..99.
bool isValidSequenceNumber(int number) noexcept;

// A stored sequence tempo lies in 20..300 BPM (a NaN is invalid). The running transport
// clamps to its own, wider range.
bool isValidTempoBpm(double bpm) noexcept;

} // namespace nolk::sequencer
