#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

namespace nolk::desktop
{

DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : padsWorkspace(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false)
{
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsWorkspace);
    padsWorkspace.onPadContextRequested = [this](const ui::PadContextRequest& request) {
        if (onPadContextRequested)
            onPadContextRequested(request);
    };
    padsWorkspace.onPadAuditionRequested = [this](const ui::PadAuditionRequest& request) {
        if (onPadAuditionRequested)
            onPadAuditionRequested(request);
    };
    padsWorkspace.onChopSliceAuditionRequested = [this](const ui::PadChopSliceTriggerRequest& request) {
        if (onChopSliceAuditionRequested)
            onChopSliceAuditionRequested(request);
    };
    padsWorkspace.onBrowseRequested = [this](domain::PadTrackId padTrackId) {
        if (onBrowseRequested)
            onBrowseRequested(std::move(padTrackId));
    };
    padsWorkspace.onAudioImportFailed = [this](juce::String message) {
        if (onAudioImportFailed)
            onAudioImportFailed(std::move(message));
    };
}

DesktopPatternWorkspaceBase::~DesktopPatternWorkspaceBase() = default;

void DesktopPatternWorkspaceBase::resized()
{
    padsWorkspace.setBounds(getLocalBounds());
}

bool DesktopPatternWorkspaceBase::storeUiActive(bool active)
{
    if (uiActive == active)
        return false;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    return true;
}

} // namespace nolk::desktop
