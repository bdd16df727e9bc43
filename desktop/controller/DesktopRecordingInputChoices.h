#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <vector>

namespace nolk::desktop
{

// What the timeline's input menus offer of the device settings' recording sources: every
// device source, and the system audio only when this computer can capture it (a menu entry
// that cannot record would only fail once REC is pressed).
std::vector<RecordingInputSourceChoice> timelineRecordingInputChoices(
    const std::vector<audio::RecordingInputSourceChoice>& sources, bool systemAudioSupported);

} // namespace nolk::desktop
