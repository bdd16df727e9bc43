/*
 * Collects what can be rendered separately from the project and its arrangement into one model
 * filled by value. Groups and pads come from the project alone, while a track also needs a lane in
 * the arrangement that holds clips and is routed to it. Entries keep the project's order.
 */
#include "desktop/controller/DesktopRenderSourceModel.h"

#include "domain/ProjectModel.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::desktop
{
namespace
{

// Several lanes may feed one track, so lanes are matched by output route and the search ends at
// the first with clips. A track with clips on three lanes therefore still gives one entry.
bool hasClipsOnATimelineLane(std::uint64_t trackId, const sequencer::SequencerArrangementEngine& arrangement)
{
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index);
            lane != nullptr && lane->outputRouteId == trackId && !lane->audioClipIds.empty())
            return true;
    return false;
}

} // namespace

ui::SettingsRenderSourceModel buildRenderSourceModel(const domain::ProjectModel& project,
                                                     const sequencer::SequencerArrangementEngine& arrangement,
                                                     bool songLoopEnabled, juce::String projectName,
                                                     juce::File libraryFolder)
{
    ui::SettingsRenderSourceModel model;
    model.projectName = std::move(projectName);
    model.defaultDestination = std::move(libraryFolder);
    model.defaultRange = songLoopEnabled ? ui::SettingsRenderRange::loop : ui::SettingsRenderRange::all;

    for (const auto& group : project.groups())
    {
        ui::SettingsRenderGroupItem item;
        item.groupId = group.id();
        item.groupIndex = group.groupIndex();
        item.name = juce::String(group.name());
        for (const auto& pad : group.padTracks())
        {
            // The null check also guards the mute group read below, which comes from the sample.
            const auto* sample = pad.audioSampleSource();
            if (sample == nullptr)
                continue;
            ui::SettingsRenderPadItem padItem;
            padItem.padTrackId = pad.id();
            padItem.groupIndex = group.groupIndex();
            padItem.padIndex = pad.padIndex();
            padItem.muteGroup = sample->playback.muteGroup;
            padItem.name = juce::String(pad.name());
            item.pads.push_back(std::move(padItem));
        }
        // A group is added only after its pads are gathered, so one without sample pads is left
        // out and groupIndex values can have gaps, such as 0 then 2.
        if (!item.pads.empty())
            model.groups.push_back(std::move(item));
    }

    for (const auto& track : project.audioTracks())
        if (hasClipsOnATimelineLane(track.id(), arrangement))
            model.audioTracks.push_back({ track.id(), juce::String(track.name()), true });
    return model;
}

} // namespace nolk::desktop
