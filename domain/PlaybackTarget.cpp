/*
 * Builds playback targets. The factories give a number only to a sequence, the one kind that uses
 * it, while the constructor stores whatever pair it gets; go through the factories for a kind and
 * number that agree.
 */
#include "domain/PlaybackTarget.h"

namespace nolk::domain
{

PlaybackTarget::PlaybackTarget(PlaybackTargetKind kind, std::optional<SequenceNumber> sequenceNumber) noexcept
    : targetKind(kind), number(sequenceNumber)
{
}

PlaybackTarget PlaybackTarget::pattern() noexcept
{
    return { PlaybackTargetKind::pattern, std::nullopt };
}

PlaybackTarget PlaybackTarget::sequence(SequenceNumber sequenceNumber) noexcept
{
    return { PlaybackTargetKind::sequence, sequenceNumber };
}

PlaybackTarget PlaybackTarget::song() noexcept
{
    return { PlaybackTargetKind::song, std::nullopt };
}

PlaybackTarget PlaybackTarget::defaultTarget() noexcept
{
    return { PlaybackTargetKind::sequence, SequenceNumber::from(1) };
}

} // namespace nolk::domain
