#include "mcp/McpProjectStateParts.h"

namespace nolk::desktop
{
namespace
{
std::vector<std::uint64_t> groupRevisions(const std::vector<domain::GroupModel>& groups)
{
    std::vector<std::uint64_t> revisions;
    for (const auto& group : groups)
    {
        revisions.push_back(group.contentRevision().value());
        for (const auto& pad : group.padTracks())
            revisions.push_back(pad.contentRevision().value());
    }
    return revisions;
}

std::vector<std::uint64_t> trackRevisions(const std::vector<domain::AudioTrackModel>& tracks)
{
    std::vector<std::uint64_t> revisions;
    for (const auto& track : tracks)
        revisions.push_back(track.contentRevision().value());
    return revisions;
}
} // namespace

juce::var McpProjectStateParts::groups(const domain::ProjectModel& project, const std::function<juce::var()>& build)
{
    // Revisions are never reused, so the list of them tells apart every arrangement of groups
    // and pads.
    auto revisions = groupRevisions(project.groups());
    if (groupsFrom != revisions)
    {
        groupsValue = build();
        groupsFrom = std::move(revisions);
    }
    return groupsValue;
}

juce::var McpProjectStateParts::audioTracks(const domain::ProjectModel& project,
                                            const std::function<juce::var()>& build)
{
    auto revisions = trackRevisions(project.audioTracks());
    if (tracksFrom != revisions)
    {
        tracksValue = build();
        tracksFrom = std::move(revisions);
    }
    return tracksValue;
}

juce::var McpProjectStateParts::EnginePart::get(sequencer::ContentStamp stamp, const std::function<juce::var()>& build)
{
    if (builtFrom != stamp)
    {
        value = build();
        builtFrom = stamp;
    }
    return value;
}

} // namespace nolk::desktop
