#pragma once

#include "audio/engine/SequencerMetronomeSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// The metronome as the user set it: how it divides the beat, when it clicks, the count-in and
// the level of each kind of click.
struct DesktopMetronomeSettings
{
    static constexpr const char* divisionKey = "desktopMetronomeDivision";
    static constexpr const char* typeKey = "desktopMetronomeType";
    static constexpr const char* countInKey = "desktopMetronomeCountIn";
    static constexpr const char* barAccentKey = "desktopMetronomeBarAccent";
    static constexpr const char* quarterAccentKey = "desktopMetronomeQuarterAccent";
    static constexpr const char* eighthAccentKey = "desktopMetronomeEighthAccent";
    static constexpr const char* sixteenthAccentKey = "desktopMetronomeSixteenthAccent";

    static constexpr int recordType = 0;
    static constexpr int playType = 1;
    static constexpr int playAndRecordType = 2;
    static constexpr int noMetronomeType = 3;

    std::uint8_t division = 4; // 4, 8 or 16 clicks per whole note
    int type = recordType;
    int countIn = 4; // beats: 0, 4 or 8
    float barAccent = 1.0f;
    float quarterAccent = 0.82f;
    float eighthAccent = 0.64f;
    float sixteenthAccent = 0.5f;

    bool operator==(const DesktopMetronomeSettings&) const = default;

    // The four levels held to 0..1.
    DesktopMetronomeSettings clamped() const;
    audio::SequencerMetronomeSettings engineSettings() const;
};

// The texts the settings hold and the dialog shows: "1/4", "REC", "4 BEATS" and so on.
juce::String metronomeDivisionText(int division);
juce::String metronomeTypeText(int type);
juce::String metronomeCountInText(int countIn);

// Readers of stored texts; no value for a text they do not accept.
std::optional<std::uint8_t> parseMetronomeDivision(const juce::String& text);
std::optional<int> parseMetronomeType(const juce::String& text);
std::optional<int> parseMetronomeCountIn(const juce::String& text);
std::optional<float> parseMetronomeAccent(const juce::String& text);

// The stored settings over `current`: a text that is not accepted keeps the field. The levels
// are clamped to 0..1 in every case.
DesktopMetronomeSettings loadMetronomeSettings(const juce::PropertySet* settings, DesktopMetronomeSettings current);

// Whether the recording metronome clicks for this type in this session transport state
// (0 stopped, 1 playing, 2 record armed, 3 recording).
bool metronomeClicksInTransportState(int type, int transportState);

} // namespace nolk::desktop
