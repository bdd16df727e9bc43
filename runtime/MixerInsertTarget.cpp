/*
 * Builds insert chain targets for a pad or the master, and compares targets by kind plus the id
 * that kind uses.
 */
#include "runtime/MixerInsertTarget.h"

#include <utility>

namespace nolk::runtime
{

MixerInsertTarget MixerInsertTarget::pad(domain::PadTrackId id)
{
    MixerInsertTarget target;
    target.kind = Kind::Pad;
    target.padTrackId = std::move(id);
    return target;
}

MixerInsertTarget MixerInsertTarget::master()
{
    return {};
}

bool MixerInsertTarget::addressesKnownChain() const noexcept
{
    // The enum's fixed underlying type can hold a value such as 6, which fails here.
    return static_cast<std::uint32_t>(kind) <= static_cast<std::uint32_t>(Kind::Master);
}

bool operator==(const MixerInsertTarget& a, const MixerInsertTarget& b) noexcept
{
    if (a.kind != b.kind)
        return false;

    // Leftover values in the other id fields are ignored; sends and master match by kind alone.
    switch (a.kind)
    {
        case MixerInsertTarget::Kind::Pad: return a.padTrackId == b.padTrackId;
        case MixerInsertTarget::Kind::Group: return a.groupId == b.groupId;
        case MixerInsertTarget::Kind::AudioTrack: return a.audioTrackId == b.audioTrackId;
        default: return true;
    }
}

} // namespace nolk::runtime
