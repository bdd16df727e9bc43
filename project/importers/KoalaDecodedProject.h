#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace nolk::project
{

inline constexpr int koalaPadCount = 64;
inline constexpr int koalaMaximumSequences = 99;
inline constexpr int koalaBusCount = 4;

// A sample pad of a Koala project, with its values as the archive holds them: frames for the
// region and loop, seconds for the envelope, linear gain, pan 0 (left) to 1 (right).
struct KoalaPad
{
    int padIndex { 0 }; // 0..63
    int sampleId { 0 };
    juce::String label;
    std::int64_t start { 0 };
    std::int64_t end { 0 };
    double pitch { 0.0 };
    double volume { 1.0 };
    double pan { 0.5 };
    double attack { 0.0 };
    double release { 0.0 };
    double loopPoint { -1.0 };
    double crossfade { 0.0 };
    int chokeGroup { 0 };
    bool oneShot { true };
    bool reverse { false };
    bool looping { false };
    bool muted { false };
};

// A note of a Koala sequence, already in ticks (96 to the quarter note).
struct KoalaNote
{
    int padIndex { 0 };
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 1 };
    int velocity { 100 };
    int panPercent { 0 };
    int key { 60 }; // 60 plays the sample untransposed
};

struct KoalaSequence
{
    int sourceIndex { 1 }; // its 1-based position in the archive's "sequences"
    int bars { 1 };        // 4/4 bars of 384 ticks, 1..64
    std::vector<KoalaNote> notes;
};

struct KoalaDecodedProject
{
    double bpm { 120.0 };
    int beatsPerBar { 4 };
    int swingPercent { 50 };
    int activeSequenceNumber { 1 };
    juce::String name;
    std::map<int, KoalaPad> pads;
    std::map<int, juce::String> sampleNames;
    std::vector<KoalaSequence> sequences;
    std::array<double, koalaBusCount> busVolumes {};
    double masterVolume { 0.0 };
};

} // namespace nolk::project
