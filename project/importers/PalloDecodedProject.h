#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nolk::project
{

// A Pallo phone project as read from its file: 32 pads in four banks of eight, bank and
// master effects, step patterns and the song. Values are already limited to their ranges;
// sample data stays in its text form until the conversion needs it.
inline constexpr int palloPadCount = 32;
inline constexpr int palloPadsPerBank = 8;
inline constexpr int palloBankCount = 4;
inline constexpr int palloEffectTypeCount = 20;
inline constexpr int palloEffectSlotCount = 6;

// Each effect type's one control value, starting at the value that leaves the sound as it is.
using PalloEffectControls = std::array<float, palloEffectTypeCount>;
using PalloEffectSlots = std::array<int, palloEffectSlotCount>;

inline constexpr PalloEffectControls palloDefaultEffectControls { 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                                                  0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f,
                                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.55f };
inline constexpr PalloEffectSlots palloDefaultPadEffectSlots { 0, 1, 2, 3, 4, 5 };
inline constexpr PalloEffectSlots palloDefaultBankEffectSlots { 6, 3, 4, 8, 9, 10 };
inline constexpr PalloEffectSlots palloDefaultMasterEffectSlots { 7, 6, 3, 8, 9, 10 };

// A pad's, a bank's or the master's effects: six slots naming effect types, one control per type,
// and one older single effect.
struct PalloEffect
{
    int effectType { 0 };
    bool effectEnabled { false };
    float effectControl { 0.0f };
    PalloEffectSlots effectSlots {};
    PalloEffectControls effectControls { palloDefaultEffectControls };
};

struct PalloPad
{
    juce::String sampleName;
    juce::String sampleAssetId;
    juce::String embeddedSampleData; // the WAV file in the framework's memory-block text form
    std::int64_t lengthInSamples { 0 };
    std::int64_t trimStartSample { 0 };
    std::int64_t trimEndSample { 0 };
    double durationSeconds { 0.0 };
    double pitchControl { 0.5 };
    double gainDb { 0.0 };
    int qualityMode { 1 };
    int channelMode { 1 };
    int directionMode { 0 };
    PalloEffect effect { 0, false, 0.0f, palloDefaultPadEffectSlots, palloDefaultEffectControls };
};

// One step pattern. Row r belongs to Pallo pad r; byte s of a row to step s.
struct PalloPatternSlot
{
    using Rows = std::array<std::string, palloPadCount>;

    int stepCount { 16 };    // 1..64
    int swingPercent { 50 }; // 50..75
    Rows rowMask;            // a byte other than 0 marks a hit
    Rows rowVelocities;      // 0..255
    Rows rowGateLengths;     // in steps
    Rows rowNudges;          // signed bytes
    Rows rowPans;            // signed bytes
};

struct PalloSongEntry
{
    int patternIndex { 0 }; // position of a pattern slot, not checked
    int repeatCount { 1 };  // at least 1
};

struct PalloDecodedProject
{
    double tempo { 120.0 };
    std::vector<PalloPad> pads;
    std::vector<PalloPatternSlot> patterns;
    std::vector<PalloSongEntry> song;
    std::array<bool, palloBankCount> chokeEnabled {};
    std::array<PalloEffect, palloBankCount> banks { bankDefaults(), bankDefaults(), bankDefaults(), bankDefaults() };
    PalloEffect master { masterDefaults() };

    static PalloEffect bankDefaults()
    {
        PalloEffect effect;
        effect.effectSlots = palloDefaultBankEffectSlots;
        return effect;
    }

    static PalloEffect masterDefaults()
    {
        PalloEffect effect;
        effect.effectSlots = palloDefaultMasterEffectSlots;
        return effect;
    }
};

} // namespace nolk::project
