#pragma once

#include "project/importers/WavMetadata.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::project
{

inline constexpr int ostraPadCount = 32;
inline constexpr int ostraPadsPerBank = 8;
inline constexpr int ostraMaximumSequences = 99;
// Every Ostra note lasts a sixteenth: 24 ticks at 96 to the quarter note.
inline constexpr std::int64_t ostraNoteLengthTicks = 24;

// A sample pad of an Ostra project with its values as "config.json" holds them (linear gain,
// pan -1..1, region in frames) and what its sample entry said. The sample's bytes are not
// kept: they go to the reader's sample sink as soon as they are read.
struct OstraPad
{
    int index { 0 }; // 0..31: bank index / 8 (A to D), pad index % 8 + 1
    juce::String name;
    int audioChannel { 0 };
    int pitch { 0 };   // -24..24
    double gain { 1.0 }; // 0..4
    double pan { 0.0 };
    std::int64_t start { 0 };
    std::int64_t end { 0 };
    juce::String channelMode;
    juce::String playMode;
    juce::String wavPath;             // the archive entry of the sample, '/'-separated; empty for none
    std::int64_t sampleByteCount { 0 }; // of that entry
    WavMetadata metadata;

    bool hasUsableSample() const noexcept { return metadata.lengthInSamples > 0 && sampleByteCount > 0; }
};

// A note of an Ostra segment in ticks (96 to the quarter note); every note is a sixteenth.
struct OstraNote
{
    int padIndex { 0 }; // 0..31
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 24 };
    int velocity { 100 }; // 1..127
    int panPercent { 0 };
    int key { 60 };
};

// A segment with notes; its position in `sequences` is its sequence number.
struct OstraSequence
{
    int number { 1 }; // the 1-based position of its segment in the archive's "segments"
    int bars { 1 };   // 4/4 bars of 384 ticks, 1..64
    std::vector<OstraNote> notes;
};

struct OstraSongEntry
{
    int sequenceNumber { 1 }; // a 1-based position in `sequences`
    int repeats { 1 };
};

struct OstraDecodedProject
{
    double bpm { 120.0 };
    int ppq { 24 };
    int swingPercent { 50 };
    bool isSongMode { false };
    int currentSegment { 1 };
    int selectedSequenceNumber { 1 };
    std::vector<OstraPad> pads;
    std::vector<OstraSequence> sequences;
    std::vector<OstraSongEntry> songEntries;
};

} // namespace nolk::project
