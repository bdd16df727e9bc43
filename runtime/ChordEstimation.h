#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::runtime
{

// Pitch-class weights, C first, summing to 1 when the window had any tone.
using Chroma = std::array<double, 12>;

// A chord named from a chroma: intervals in semitones above the root (0 first).
struct ChordEstimate
{
    std::vector<std::int32_t> intervals;
    std::int32_t root { 0 }; // pitch class
    double score { 0.0 };
    double margin { 0.0 };
};

// The chroma of `length` samples (none below 512 samples): Goertzel power of every note from
// MIDI 36 to 95, a little flat, in tune and a little sharp, on a Hann window. Stops with
// whatever it has when the cancel flag is raised.
Chroma chordWindowChroma(const float* samples, std::int32_t length, double sampleRate,
                         const std::atomic<bool>* cancelFlag);

// The best of 16 chord shapes over all 12 roots, or the peak-based estimate when no shape
// is clear; nothing for a chroma without weight.
std::optional<ChordEstimate> estimateChordFromChroma(const Chroma& chroma);

// A chord built from the strongest pitch classes: a root, its third and fifth and up to the
// strongest extensions; nothing when no pitch class stands out.
std::optional<ChordEstimate> estimateChordFromChromaPeaks(const Chroma& chroma);

} // namespace nolk::runtime
