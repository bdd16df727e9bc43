#include "mcp/McpProjectStateParts.h"

namespace nolk::desktop
{

juce::var McpProjectStateParts::groups(const domain::ProjectModel& project, const std::function<juce::var()>& build)
{
    if (groupsFrom != project.groups())
    {
        groupsValue = build();
        groupsFrom = project.groups();
    }
    return groupsValue;
}

juce::var McpProjectStateParts::audioTracks(const domain::ProjectModel& project,
                                            const std::function<juce::var()>& build)
{
    if (tracksFrom != project.audioTracks())
    {
        tracksValue = build();
        tracksFrom = project.audioTracks();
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
