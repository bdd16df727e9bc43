#pragma once

#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace nolk::desktop
{

// Which automation lane the song timeline is asked to show. Only the id of the request's own
// kind counts; a request of kind none, or without a parameter id, asks for nothing.
struct DesktopAutomationFocusRequest
{
    enum class Kind : int
    {
        none = 0,
        group = 1,
        pad = 2,
        audioTrack = 3,
    };

    Kind kind { Kind::none };
    domain::GroupId groupId {};
    domain::PadTrackId padTrackId;
    std::uint64_t audioTrackId { 0 };
    std::string parameterId;

    static DesktopAutomationFocusRequest pad(domain::PadTrackId id, std::string parameter)
    {
        DesktopAutomationFocusRequest request;
        request.kind = Kind::pad;
        request.padTrackId = std::move(id);
        request.parameterId = std::move(parameter);
        return request;
    }

    bool asksForLane() const noexcept { return kind != Kind::none && !parameterId.empty(); }
};

} // namespace nolk::desktop
