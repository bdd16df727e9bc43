#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/workspace/PadGridRequestForwarding.h"
#include "desktop/workspace/PadsLeftColumnLayout.h"

namespace nolk::desktop
{

DesktopBrowserWorkspace::DesktopBrowserWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : padsWorkspace(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false)
{
    setInterceptsMouseClicks(false, true);
    padColumnClip.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padColumnClip);
    padColumnClip.addAndMakeVisible(padsWorkspace);
    addAndMakeVisible(previewPanel);
    forwardPadGridRequests(padsWorkspace, *this);
    // The grid plays only while this page is the current one; it starts out inactive.
    padsWorkspace.setUiActive(false);
    padsWorkspace.onOpenInstrumentRequested = [this](domain::PadTrackId padTrackId) {
        if (onOpenInstrumentRequested)
            onOpenInstrumentRequested(std::move(padTrackId));
    };
    padsWorkspace.onLoadInstrumentPlugin = [this](domain::PadTrackId padTrackId,
                                                  domain::ExternalPluginInsertState state) {
        return onLoadInstrumentPlugin ? onLoadInstrumentPlugin(std::move(padTrackId), std::move(state)) : false;
    };
}

DesktopBrowserWorkspace::~DesktopBrowserWorkspace() = default;

void DesktopBrowserWorkspace::setUiActive(bool active)
{
    if (uiActive == active)
        return;
    uiActive = active;
    const auto shouldPlayGrid = active && isShowing();
    if (shouldPlayGrid == gridActive)
        return;
    gridActive = shouldPlayGrid;
    padsWorkspace.setUiActive(gridActive);
    previewPanel.updateTimerState();
}

void DesktopBrowserWorkspace::resized()
{
    auto area = getLocalBounds();
    previewPanel.setBounds(area.removeFromBottom(area.getHeight() / 4));
    layoutPadsLeftColumn(padColumnClip, padsWorkspace, area);
}

void DesktopBrowserWorkspace::loadFolderSlotsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration.loadFolderSlotsFromConfig(settings);
    repaint();
}

void DesktopBrowserWorkspace::loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration.loadRemovedDefaultTagsFromConfig(settings);
}

void DesktopBrowserWorkspace::loadCustomTagsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration.loadCustomTagsFromConfig(settings);
    resized();
    repaint();
}

void DesktopBrowserWorkspace::loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration.loadAudioTagAssignmentsFromConfig(settings);
    repaint();
}

} // namespace nolk::desktop
