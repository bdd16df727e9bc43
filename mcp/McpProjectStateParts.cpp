#include "mcp/McpProjectStateParts.h"

namespace nolk::desktop
{

juce::var McpProjectStateParts::groups(const domain::ProjectModel& project, const std::function<juce::var()>& build)
{
    if (! groupsFrom.has_value() || ! groupsFrom->sharesGroupsWith(project))
    {
        groupsValue = build();
        // A copy that shares the project's storage: it costs nothing more, and it makes any later
        // change of the project's groups give the project storage of its own.
        groupsFrom = project;
    }
    return groupsValue;
}

juce::var McpProjectStateParts::audioTracks(const domain::ProjectModel& project,
                                            const std::function<juce::var()>& build)
{
    if (! tracksFrom.has_value() || ! tracksFrom->sharesAudioTracksWith(project))
    {
        tracksValue = build();
        tracksFrom = project;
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
