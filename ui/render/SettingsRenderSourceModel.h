#pragma once

#include "ui/render/SettingsRenderItems.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::ui
{

// What the live project offers to render, built by the controller each time the settings or
// render dialog is about to open.
struct SettingsRenderSourceModel
{
    juce::String projectName;       // may be empty
    juce::File defaultDestination;  // the project library folder
    SettingsRenderRange defaultRange = SettingsRenderRange::all;
    std::vector<SettingsRenderGroupItem> groups;            // groups holding sample pads
    std::vector<SettingsRenderAudioTrackItem> audioTracks;  // tracks with timeline clips
};

} // namespace nolk::ui
