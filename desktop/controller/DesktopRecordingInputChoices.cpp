/*
 * Filters the recording sources by kind and capture support in their given order, passing on just
 * id and label; the available flag plays no part.
 */
#include "desktop/controller/DesktopRecordingInputChoices.h"

namespace nolk::desktop
{

std::vector<RecordingInputSourceChoice> timelineRecordingInputChoices(
    const std::vector<audio::RecordingInputSourceChoice>& sources, bool systemAudioSupported)
{
    std::vector<RecordingInputSourceChoice> choices;
    for (const auto& source : sources)
        if (source.kind == "device" || systemAudioSupported)
            choices.push_back({ source.id, source.label });
    return choices;
}

} // namespace nolk::desktop
