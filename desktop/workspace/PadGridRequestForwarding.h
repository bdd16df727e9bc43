#pragma once

#include "ui/pads/PadsWorkspaceComponent.h"

#include <utility>

namespace nolk::desktop
{

// The five requests every pad grid makes (context, audition, chop slice, browse and import
// failure), passed on to the members of the same name of whatever holds the grid. The target
// member is looked up when the request is made, and an empty one drops it.
template <typename Target>
void forwardPadGridRequests(ui::PadsWorkspaceComponent& grid, Target& target)
{
    grid.onPadContextRequested = [&target](const ui::PadContextRequest& request) {
        if (target.onPadContextRequested)
            target.onPadContextRequested(request);
    };
    grid.onPadAuditionRequested = [&target](const ui::PadAuditionRequest& request) {
        if (target.onPadAuditionRequested)
            target.onPadAuditionRequested(request);
    };
    grid.onChopSliceAuditionRequested = [&target](const ui::PadChopSliceTriggerRequest& request) {
        if (target.onChopSliceAuditionRequested)
            target.onChopSliceAuditionRequested(request);
    };
    grid.onBrowseRequested = [&target](domain::PadTrackId padTrackId) {
        if (target.onBrowseRequested)
            target.onBrowseRequested(std::move(padTrackId));
    };
    grid.onAudioImportFailed = [&target](juce::String message) {
        if (target.onAudioImportFailed)
            target.onAudioImportFailed(std::move(message));
    };
}

} // namespace nolk::desktop
