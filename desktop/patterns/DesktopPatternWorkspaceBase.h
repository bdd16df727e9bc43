#pragma once

#include "domain/PadTrackId.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// What the steps, piano and sequence pages share until they are built: an embedded pad grid
// whose requests they pass on, the requests of their own, and the engine and menu overlay
// their owner hands them. They paint nothing.
class DesktopPatternWorkspaceBase : public juce::Component
{
public:
    DesktopPatternWorkspaceBase(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPatternWorkspaceBase() override;

    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(juce::String message)> onAudioImportFailed;
    std::function<void()> onUndoGestureBegin;
    std::function<void()> onUndoGestureEnd;

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsWorkspace; }
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    bool isUiActive() const noexcept { return uiActive; }

    void paint(juce::Graphics&) override {}
    void resized() override;

protected:
    // Stores the flag and hands it to the embedded grid; false when it did not change.
    bool storeUiActive(bool active);

private:
    // Shows only the embedded page's left column.
    juce::Component padColumnClip;
    ui::PadsWorkspaceComponent padsWorkspace;
    ui::DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    bool uiActive = false;
};

} // namespace nolk::desktop
