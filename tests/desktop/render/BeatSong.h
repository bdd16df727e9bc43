#pragma once

// The beat that the render tests render and mix themselves: pads 1..4 of group 1 with mono
// 16-bit one-shots at 44100 Hz that begin and end on a zero sample, at 20 log10(0.4) dB,
// velocity 127, centre pan; a one-bar pattern four times on the song timeline at 120 BPM 4/4.
#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::test
{

struct BeatPad
{
    int slot;
    double frequency;
    double seconds;
    std::vector<int> steps;
};

const std::vector<BeatPad>& beatPads();

// Frames of the four bars at 44100 Hz.
constexpr std::int64_t beatFrames = 4 * 88200;

// Saves the package "BEAT" into the library the way the application does; the one-shots are
// written into `work` first. Adds a fatal failure when it cannot.
void writeBeatPackage(const juce::File& library, const TemporaryFolder& work);

// The beat as the test mixes it: 0.4 x the one-shot as read back from its file at each hit,
// hit n at frame ceil(n x 5512.5), a pad's sounding hit faded out over 2 ms by its next one
// (pads play one voice unless told otherwise). `onlySlot` mixes that pad alone (0: every pad).
std::vector<float> beatMix(const TemporaryFolder& work, std::int64_t frames, int onlySlot = 0);

} // namespace nolk::test
