#pragma once

#include "domain/SequenceNumber.h"

#include <cstdint>
#include <optional>

namespace nolk::domain
{

enum class PlaybackTargetKind : std::uint32_t
{
    pattern = 0,
    sequence = 1,
    song = 2,
};

// What the transport plays. The sequence number only means something for `sequence`,
// but it is stored and compared as given.
class PlaybackTarget
{
public:
    PlaybackTarget(PlaybackTargetKind kind, std::optional<SequenceNumber> sequenceNumber) noexcept;

    static PlaybackTarget pattern() noexcept;
    static PlaybackTarget sequence(SequenceNumber number) noexcept;
    static PlaybackTarget song() noexcept;

    // Sequence 1: what new projects and unreadable project files start with.
    static PlaybackTarget defaultTarget() noexcept;

    PlaybackTargetKind kind() const noexcept { return targetKind; }
    std::optional<SequenceNumber> sequenceNumber() const noexcept { return number; }

    bool isPattern() const noexcept { return targetKind == PlaybackTargetKind::pattern; }
    bool isSequence() const noexcept { return targetKind == PlaybackTargetKind::sequence; }
    bool isSong() const noexcept { return targetKind == PlaybackTargetKind::song; }

    bool operator==(const PlaybackTarget&) const = default;

private:
    PlaybackTargetKind targetKind;
    std::optional<SequenceNumber> number;
};

} // namespace nolk::domain
