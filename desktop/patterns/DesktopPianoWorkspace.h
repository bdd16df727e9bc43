#pragma once

// The PIANO page: one pad's events of the edited pattern as piano-roll notes, beside the
// group's pads. The edited pattern follows the playing pattern of the selected group; the
// edited pad is the selected pad when it lies in the shown bank of eight. Every edit is written
// through the session's sequencer commands, and each roll or lane gesture is bracketed as one
// undo step.

#include "ui/menu/DropdownMenuOverlay.h"
#include "desktop/patterns/DesktopPatternDetailsColumn.h"
#include "desktop/patterns/DesktopPianoRollToolbar.h"
#include "desktop/patterns/PatternDetailsHost.h"
#include "domain/PadTrackId.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"
#include "ui/sequencer/PianoRollVelocityToggleButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class EngineSessionSequencer;
}

namespace nolk::sequencer
{
struct Pattern;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

class DesktopPianoWorkspace final : public juce::Component,
                                    private PatternDetailsHost,
                                    private ui::ThemeListener,
                                    private runtime::ProjectSession::Listener,
                                    private juce::Timer
{
public:
    DesktopPianoWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPianoWorkspace() override;

    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTriggerRequested;
    std::function<void(domain::PadTrackId)> onBrowseForPadAudio;
    std::function<void(juce::String message)> onImportFailed;
    std::function<void()> onUndoGestureBegin;
    std::function<void()> onUndoGestureEnd;

    // --- What the lower workspace host calls ---------------------------------------------------
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setUiActive(bool active);
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay);
    void refreshFromModel() override;

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsWorkspace; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept override { return optionsMenuOverlay; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept override { return engine; }
    bool isUiActive() const noexcept { return uiActive; }

    // --- State and queries -----------------------------------------------------------------------
    std::uint64_t getEditedPatternId() const noexcept override { return editedPatternId; }
    int getPadBankOffset() const noexcept { return padBankOffset; }
    bool isVelocityLaneVisible() const noexcept { return velocityLaneVisible; }
    bool hasPlayheadAttachment() const noexcept { return vblankAttachment != nullptr; }
    int selectedGroupIndex() const override;
    const sequencer::Pattern* editedPattern() const;
    int slotOfPattern(std::uint64_t patternId) const;
    int selectedGlobalPadIndex() const;

    // --- Pattern and pad choice -----------------------------------------------------------------
    bool ensurePattern() override;
    bool selectPatternForGroupSlot(int groupIndex, int slot, bool createIfMissing) override;
    void selectFirstPadInScope();

    // --- Refreshes ------------------------------------------------------------------------------
    void refreshDetails() { patternDetails.refreshDetails(); }
    void refreshFunctionButtons();
    void refreshPianoRoll();
    void refreshPianoPlayhead();
    void updateTimerState();

    // --- Edits ----------------------------------------------------------------------------------
    sequencer::PadEventDefaults defaultPianoNoteValues(int note) const;
    void moveSelectedPianoNotesBy(const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaKeys);
    void toggleVelocityLane();

    // A playback tick folded into a pattern of `lengthTicks`: the remainder, raised by the
    // length when negative.
    static double wrapPlayheadTick(double tick, std::int64_t lengthTicks);

    // --- Children, for the tests ----------------------------------------------------------------
    ui::sequencer::PianoRollComponent& pianoRoll() noexcept { return roll; }
    ui::sequencer::PianoRollVelocityEditor& velocityLane() noexcept { return lane; }
    ui::sequencer::PianoRollVelocityToggleButton& velocityToggle() noexcept { return toggle; }
    DesktopPianoRollToolbar& pianoToolbar() noexcept { return toolbar; }
    DesktopPatternDetailsColumn& details() noexcept { return patternDetails; }

    // The pattern drag from the preview card.
    void mouseDown(const juce::MouseEvent& event) override { patternDetails.mouseDown(event); }
    void mouseDrag(const juce::MouseEvent& event) override { patternDetails.mouseDrag(event); }
    void mouseUp(const juce::MouseEvent& event) override { patternDetails.mouseUp(event); }
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // The details column's host.
    runtime::EngineSessionSequencer* sessionSequencer() const noexcept override { return sessionEngine.get(); }
    int detailsPadIndex() const override { return selectedGlobalPadIndex(); }
    void editPatternCopy(std::uint64_t patternId) override { editedPatternId = patternId; }
    void beginDetailsGesture() override;
    void endDetailsGesture() override;

    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override { refreshFromModel(); }
    void projectModelChanged(runtime::ProjectSession&) override { refreshFromModel(); }
    // An edit repaints what it changed: the roll and the lane themselves, the page the details
    // column where it shows differently.
    void projectSequencerChanged(runtime::ProjectSession&) override;
    void refreshChildren();
    void themeChanged() override { repaint(); }
    void timerCallback() override {}

    void wireToolbar();
    void wireRoll();
    void wireLane();
    void syncBankFromRequest(const domain::PadTrackId& padTrackId);
    void toggleBank();
    void alignVelocityLane();
    void layoutPianoRoll(juce::Rectangle<int> middleColumn, juce::Rectangle<int> selectorRow);
    bool patternBelongsToSelectedGroup(std::uint64_t patternId) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    juce::Component padsHost;
    ui::PadsWorkspaceComponent padsWorkspace;
    ui::sequencer::PianoRollComponent roll;
    ui::sequencer::PianoRollVelocityEditor lane;
    ui::sequencer::PianoRollVelocityToggleButton toggle;
    DesktopPianoRollToolbar toolbar;
    audio::PadAuditionEngine* engine = nullptr;
    std::unique_ptr<runtime::EngineSessionSequencer> sessionEngine;
    std::unique_ptr<juce::VBlankAttachment> vblankAttachment;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> optionsMenuOverlay;
    std::uint64_t editedPatternId = 0;
    int padBankOffset = 0;
    bool uiActive = false;
    bool velocityLaneVisible = false;
    DesktopPatternDetailsColumn patternDetails;

    JUCE_DECLARE_NON_COPYABLE(DesktopPianoWorkspace)
};

} // namespace nolk::desktop
