#pragma once

#include "ui/render/SettingsRenderSourceModel.h"

namespace nolk::domain
{
class ProjectModel;
}
namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::desktop
{

// What the project offers the render dialog: the groups' sample pads (pads with instruments or
// nothing on them cannot be split out) and, once each, the tracks with clips on a song-timeline
// audio lane. Reads only.
ui::SettingsRenderSourceModel buildRenderSourceModel(const domain::ProjectModel& project,
                                                     const sequencer::SequencerArrangementEngine& arrangement,
                                                     bool songLoopEnabled, juce::String projectName,
                                                     juce::File libraryFolder);

} // namespace nolk::desktop
