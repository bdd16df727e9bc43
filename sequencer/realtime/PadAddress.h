#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// A pad given as its group (0..7, group A is 0) and its pad within the group (0..15).
// Elsewhere the sequencer names a pad by its global pad index, group x 16 + pad, 0..127;
// -1 means no pad.
struct PadAddress
{
    std::uint8_t groupIndex { 0 };
    std::uint8_t padIndex { 0 };

    bool operator==(const PadAddress&) const = default;
};

inline constexpr int groupCount = 8;
inline constexpr int padsPerGroup = 16;
inline constexpr int globalPadCount = groupCount * padsPerGroup;

bool isValidGroupIndex(int groupIndex) noexcept;
bool isValidGlobalPadIndex(int globalPadIndex) noexcept;
bool isValidPadAddress(PadAddress address) noexcept;

// groupIndex x 16 + padIndex, or -1 for an invalid address.
int globalPadIndexFromAddress(PadAddress address) noexcept;

// The address of a pad 0..127; {0, 0} for any other index, so check validity first where
// pad 0 of group A must be told from an invalid index.
PadAddress addressFromGlobalPadIndex(int globalPadIndex) noexcept;

// The group of a pad 0..127, else -1.
int groupIndexFromGlobalPadIndex(int globalPadIndex) noexcept;

bool globalPadIndexBelongsToGroup(int globalPadIndex, int groupIndex) noexcept;

} // namespace nolk::sequencer
