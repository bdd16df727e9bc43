#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nolk::domain
{

// The built-in insert effects. The numbers are stored in undo snapshots and the text ids in
// project files, so neither may change. Values above 19 can arrive from outside; every
// function below answers for them too.
enum class InsertEffectType : std::uint8_t
{
    pitch = 0,
    reverb = 1,
    delay = 2,
    filterLowPass = 3,
    filterBandPass = 4,
    ringMod = 5,
    comp = 6,
    limit = 7,
    eqLow = 8,
    eqMid = 9,
    eqHigh = 10,
    pitchFree = 11,
    timeStretch = 12,
    filterHighPass = 13,
    flanger = 14,
    phaser = 15,
    tapeDelay = 16,
    vinylSim = 17,
    stutter = 18,
    drumCompressor = 19,
};

inline constexpr std::size_t insertEffectTypeCount = 20;

// The types a user may add, in the order the insert chooser offers them.
const std::array<InsertEffectType, 16>& assignableInsertEffectTypes() noexcept;

// False for the four types that only exist for older documents (pitch, pitch-free,
// time-stretch, stutter) and for any value above 19.
bool isAssignableInsertEffectType(InsertEffectType type) noexcept;

// Stable text id ("filter-low-pass"); unknown values give "delay".
std::string_view insertEffectTypeId(InsertEffectType type) noexcept;

// Label shown to the user ("Filter Low Pass"); unknown values give "Delay".
std::string_view insertEffectDisplayName(InsertEffectType type) noexcept;

// Exact, case-sensitive match of a whole text id.
std::optional<InsertEffectType> insertEffectTypeFromId(std::string_view id) noexcept;

// First-parameter value at which the effect leaves the sound unchanged; 0 for unknown values.
float neutralInsertEffectControl(InsertEffectType type) noexcept;

// Whether a first-parameter value leaves the effect inaudible, so the engine may skip it.
// Values outside 0..1 are judged after clamping, except that a negative filter-low-pass
// cutoff is never neutral and a negative value of the zero-neutral types always is.
bool isNeutralInsertEffectControl(InsertEffectType type, float value) noexcept;

} // namespace nolk::domain
