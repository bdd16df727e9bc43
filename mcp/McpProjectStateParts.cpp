/*
 * Works out the keys that decide whether a kept part of the project state can be reused. Each
 * method gathers revisions or device names into an ordered list and hands it to its Part, which
 * runs the build callback at once if the list differs from the last, and otherwise returns what it
 * holds.
 */
#include "mcp/McpProjectStateParts.h"

namespace nolk::desktop
{

const McpProjectStateParts::Written& McpProjectStateParts::groups(const domain::ProjectModel& project,
                                                                  const Build& build)
{
    // Revisions are never reused, so the list of them tells apart every arrangement of groups
    // and pads.
    std::vector<std::uint64_t> revisions;
    for (const auto& group : project.groups())
    {
        revisions.push_back(group.contentRevision().value());
        for (const auto& pad : group.padTracks())
            revisions.push_back(pad.contentRevision().value());
    }
    return groupsPart.get(revisions, build);
}

const McpProjectStateParts::Written& McpProjectStateParts::audioTracks(const domain::ProjectModel& project,
                                                                       const Build& build)
{
    std::vector<std::uint64_t> revisions;
    for (const auto& track : project.audioTracks())
        revisions.push_back(track.contentRevision().value());
    return tracksPart.get(revisions, build);
}

const McpProjectStateParts::Written& McpProjectStateParts::midiInputSources(
    const juce::Array<juce::MidiDeviceInfo>& devices, const Build& build)
{
    // Both strings count, so a device that is renamed under the same identifier also causes a
    // rebuild, as does a change in the order of the list.
    std::vector<juce::String> names;
    for (const auto& device : devices)
    {
        names.push_back(device.identifier);
        names.push_back(device.name);
    }
    return midiInputsPart.get(names, build);
}

} // namespace nolk::desktop
