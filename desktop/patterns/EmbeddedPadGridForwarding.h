#pragma once

// The STEPS, PIANO and SEQUENCE pages embed the pad grid; what the grid asks for goes on through
// the page's own callbacks, looked up when the request is made.
#include "domain/PadTrackId.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <functional>

namespace nolk::desktop
{
// `beforePadRequest`, when set, runs first for a pad that is played or opened (to bring its
// bank into view).
template <typename Page>
void forwardEmbeddedPadGridRequests(ui::PadsWorkspaceComponent& grid, Page& page,
                                    std::function<void(const domain::PadTrackId&)> beforePadRequest = {})
{
    grid.onPadContextRequested = [&page, beforePadRequest](const ui::PadContextRequest& request) {
        if (beforePadRequest)
            beforePadRequest(request.padTrackId);
        if (page.onPadContextRequested)
            page.onPadContextRequested(request);
    };
    grid.onPadAuditionRequested = [&page, beforePadRequest](const ui::PadAuditionRequest& request) {
        if (beforePadRequest)
            beforePadRequest(request.padTrackId);
        if (page.onPadAuditionRequested)
            page.onPadAuditionRequested(request);
    };
    grid.onChopSliceAuditionRequested = [&page](const ui::PadChopSliceTriggerRequest& request) {
        if (page.onPadChopSliceTriggerRequested)
            page.onPadChopSliceTriggerRequested(request);
    };
    grid.onBrowseRequested = [&page](domain::PadTrackId padTrackId) {
        if (page.onBrowseForPadAudio)
            page.onBrowseForPadAudio(std::move(padTrackId));
    };
    grid.onAudioImportFailed = [&page](juce::String message) {
        if (page.onImportFailed)
            page.onImportFailed(std::move(message));
    };
}
} // namespace nolk::desktop
