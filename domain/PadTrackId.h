#pragma once

#include "domain/GroupId.h"

#include <cstdint>
#include <string>

namespace nolk::domain
{

// Identifier of a pad. Well-formed texts read "pad-track-<group>-<pad>" in plain decimal.
// Identity is the text alone: equality and ordering never look at the parsed numbers, so
// maps keyed by this type sort by text ("pad-track-1-10" before "pad-track-1-2").
class PadTrackId
{
public:
    PadTrackId() = default;

    // Builds the canonical text from the numbers and keeps both numbers exactly as given.
    PadTrackId(GroupId group, std::uint16_t pad);

    // Keeps the text as given; the numbers are 0 unless the text is a well-formed id.
    explicit PadTrackId(std::string text);

    const std::string& value() const noexcept { return text; }
    std::uint16_t groupNumber() const noexcept { return group; }
    std::uint16_t padNumber() const noexcept { return pad; }

    bool isValid() const noexcept { return ! text.empty(); }

    friend bool operator==(const PadTrackId& a, const PadTrackId& b) noexcept { return a.text == b.text; }
    friend bool operator<(const PadTrackId& a, const PadTrackId& b) noexcept { return a.text < b.text; }

private:
    std::string text;
    std::uint16_t group {};
    std::uint16_t pad {};
};

} // namespace nolk::domain
