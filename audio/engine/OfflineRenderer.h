#pragma once

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::audio
{

// Whether a project can be rendered offline at all.
class OfflineRenderer
{
public:
    static constexpr double lowestTempoBpm = 20.0;
    static constexpr double highestTempoBpm = 320.0;

    // A valid project id and a tempo of 20..320 BPM, both ends included.
    bool canRender(const domain::ProjectModel& project) const noexcept;
};

} // namespace nolk::audio
