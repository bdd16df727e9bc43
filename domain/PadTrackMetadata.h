#pragma once

#include <cstdint>
#include <string>

namespace nolk::domain
{

enum class PadNameMode : std::uint32_t
{
    automatic = 0, // the name follows the source
    custom = 1,    // the user named the pad; source changes keep the name
};

// A pad's display name and how it is kept.
struct PadTrackMetadata
{
    std::string name;
    PadNameMode nameMode { PadNameMode::automatic };

    bool operator==(const PadTrackMetadata&) const = default;
};

} // namespace nolk::domain
