#pragma once

#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"
#include "domain/ExternalPluginInsertState.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::desktop
{

// The BROWSER page: its pad grid, its sample preview and the requests it passes on. Until the
// browser is built it paints nothing.
class DesktopBrowserWorkspace final : public juce::Component
{
public:
    DesktopBrowserWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopBrowserWorkspace() override;

    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<bool(domain::PadTrackId, domain::ExternalPluginInsertState)> onLoadInstrumentPlugin;
    std::function<void(juce::String message)> onAudioImportFailed;
    // An edit the browser has already made, to be recorded as an undo step.
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String name)> onRecordUndoableAction;

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsWorkspace; }
    DesktopBrowserSamplePreviewPanel& samplePreviewPanel() noexcept { return previewPanel; }
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    void setInstrumentPluginChoicesProvider(std::function<std::vector<domain::ExternalPluginInsertState>()> provider)
    {
        instrumentPluginChoices = std::move(provider);
    }
    bool hasInstrumentPluginChoicesProvider() const { return static_cast<bool>(instrumentPluginChoices); }

    // The grid is played only while the browser is active and actually on screen; the preview
    // re-evaluates its timer when that changes.
    void setUiActive(bool active);
    bool isUiActive() const noexcept { return uiActive; }

    // Folder slots and tags from the user settings (null: none), read in this order when the
    // host is configured.
    void loadFolderSlotsFromConfig(const juce::PropertySet* settings);
    void loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings);
    void loadCustomTagsFromConfig(const juce::PropertySet* settings);
    void loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings);
    const DesktopBrowserConfiguration& configuration() const noexcept { return browserConfiguration; }

    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    // Shows only the embedded page's left column.
    juce::Component padColumnClip;
    ui::PadsWorkspaceComponent padsWorkspace;
    DesktopBrowserSamplePreviewPanel previewPanel;
    ui::DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    std::function<std::vector<domain::ExternalPluginInsertState>()> instrumentPluginChoices;
    bool uiActive = false;
    bool gridActive = false;
    DesktopBrowserConfiguration browserConfiguration;
};

} // namespace nolk::desktop
