// The two default projects a new or blank project starts from.
#include "domain/ProjectModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace nolk::domain
{
namespace
{
// Builds the starting projects, which differ only in how many groups they hold. Both public
// functions pass their group count to defaultProject, which makes a project with a new id and no
// groups, then adds groups numbered from 1, each filled with empty pads. Desktop thus gets 8
// groups with 128 pads, mobile 4 with 64.
constexpr std::uint16_t padsPerGroup = 16;
constexpr std::uint16_t desktopGroupCount = 8;
constexpr std::uint16_t mobileGroupCount = 4;
constexpr Tempo defaultTempo = 120.0;
constexpr ProjectFormatVersion defaultFormatVersion { 0, 9 };

// Process-wide and never reset, so two default projects never share an id even when the
// clock reads the same; atomic because any thread may build one.
std::atomic<std::uint64_t> defaultProjectCounter { 0 };

ProjectId nextDefaultProjectId()
{
    // The counter starts again with each process, so the clock reading helps tell runs apart. It
    // is a steady clock, so the number is not a calendar time.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // Relaxed order is enough: the increment is atomic, so each caller gets its own number, and no
    // other data depends on it.
    const auto counter = defaultProjectCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return ProjectId { "project-" + std::to_string(static_cast<std::int64_t>(nanoseconds)) + "-" + std::to_string(counter) };
}

GroupModel defaultGroup(std::uint16_t groupNumber)
{
    std::vector<PadTrackModel> pads;
    pads.reserve(padsPerGroup);

    // Pad numbers repeat in every group; the group id inside the pad id keeps pads of different
    // groups distinct.
    for (std::uint16_t padNumber = 1; padNumber <= padsPerGroup; ++padNumber)
        pads.emplace_back(PadTrackId { GroupId { groupNumber }, padNumber }, padNumber, "EMPTY", PadSourceKind::empty);

    // Needs a group number from 1: 1 gives A and 8 gives H, while numbers above 26 would run past
    // Z.
    const char letter = static_cast<char>('A' + groupNumber - 1);
    return GroupModel { GroupId { groupNumber }, groupNumber, std::string("GROUP ") + letter, std::move(pads),
                        MixerChannelState {}, InsertEffectChain {}, TrackColour {} };
}

ProjectModel defaultProject(std::uint16_t groupCount)
{
    ProjectModel project { nextDefaultProjectId(), "NEW PROJECT", defaultTempo, defaultFormatVersion,
                           PlaybackTarget::defaultTarget(), MixerChannelState {}, InsertEffectChain {},
                           InsertEffectChain {}, InsertEffectChain {}, {}, {} };

    for (std::uint16_t groupNumber = 1; groupNumber <= groupCount; ++groupNumber)
        project.addGroup(defaultGroup(groupNumber));

    return project;
}
} // namespace

ProjectModel createDefaultDesktopProject()
{
    return defaultProject(desktopGroupCount);
}

ProjectModel createDefaultMobileProject()
{
    return defaultProject(mobileGroupCount);
}

} // namespace nolk::domain
