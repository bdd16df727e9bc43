#pragma once

#include "desktop/effects/CompressorEffectModal.h"
#include "desktop/effects/DelayEffectModal.h"
#include "desktop/effects/EqualizerEffectModal.h"
#include "desktop/effects/FilterEffectModal.h"
#include "desktop/effects/ModulationEffectModal.h"
#include "desktop/effects/ReverbEffectModal.h"
#include "desktop/effects/VinylSimEffectModal.h"
#include "desktop/mixer/DesktopInsertEffectEditorWindow.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeListener.h"

#include <array>

namespace nolk::desktop
{

// The inside of an insert-effect editor window: a header band that drags the window (close,
// the effect's name, BYPASS, PIN), a category line and the knob panel of the effect's type.
// It reads the effect from the session (its copy is for display only), follows undo and redo,
// and turns BYPASS and PIN into named undo steps. Message thread only.
class DesktopInsertEffectEditorModal::InternalEffectEditorWindow::Content final : public juce::Component,
                                                                                   private ui::ThemeListener
{
public:
    static constexpr int headerHeight = 44;

    Content(ui::ThemeSettings& theme, InternalEffectEditorWindow& window, runtime::ProjectSession& session,
            const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId,
            Callbacks callbacks);
    ~Content() override;

    // After undo and redo: the effect's current state and panel, or the window closes when
    // the effect is gone.
    void refreshFromSession();
    // Copies the effect from the session and shows its bypass; false when it is gone.
    bool reloadEffect();
    // Chooses, configures and shows the panel of the effect's type (none for the legacy types).
    void configureEffectContent();
    void updateEffectContentBounds();
    // Takes the holder's tick; a different one shows the values at it.
    void takeAutomationPlaybackTick(std::optional<std::int64_t> tick);
    std::optional<std::int64_t> getAutomationPlaybackTick() const noexcept { return automationPlaybackTick; }
    // Shows the window's pin state on PIN.
    void showPinned(bool pinned);

    // --- Parameter edits ------------------------------------------------------------------------
    // Knob values go to the effect copy at once and to the session at most once per commit
    // window, the latest value of each changed parameter, in index order.
    static constexpr int commitDelayMs = 33;
    void paramValueChanged(int index, float value);
    void paramGestureBegin(int index);
    // Commits what is pending, then closes the gesture: one step whose last value is stored.
    void paramGestureEnd();
    void requestPendingParamCommit();
    void flushPendingParamChanges();
    bool hasPendingParamChanges() const noexcept;
    bool isCommitScheduled() const noexcept { return commitTimer.isTimerRunning(); }
    void beginProjectSnapshotUndoEdit(const juce::String& name);
    // "GROUP A PAD 3 - Reverb": what the knobs' automation menus are labelled with.
    juce::String effectAutomationPrefix() const;
    effects::InsertEffectKnobPanel::AutomationValues automationValuesForEffectParams() const;
    void addAutomationForEffectParam(int index);
    bool effectParamAutomationExists(int index) const;
    void removeAutomationForEffectParam(int index);
    void requestMidiMapForEffectParam(int index);

    // The category word above the knobs ("REVERB", "DYNAMICS", ..., "INSERT EFFECT").
    static juce::String categoryText(domain::InsertEffectType type);

    const runtime::MixerInsertTarget& getTarget() const noexcept { return target; }
    const domain::InsertEffectState& getEffect() const noexcept { return effect; }
    effects::InsertEffectKnobPanel* getActivePanel() const noexcept { return activePanel; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getCategoryArea() const noexcept { return categoryArea; }
    InternalEffectWindowToggle& getBypassToggle() noexcept { return bypassToggle; }
    InternalEffectWindowToggle& getPinToggle() noexcept { return pinToggle; }
    InternalEffectWindowCloseButton& getCloseButton() noexcept { return closeButton; }
    ui::DropdownMenuOverlay& getAutomationMenuOverlay() noexcept { return automationMenuOverlay; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    std::vector<effects::InsertEffectKnobPanel*> panels();
    void bindEffectModal(effects::InsertEffectKnobPanel& panel);
    template <typename Layout>
    void configureInternalEffectModal(Layout& panel);
    void showDisplayedValues();
    // True for an index 0..4 below the effect's slot count, on a built-in effect.
    bool isEditableParam(int index) const;
    void finishUndoGesture();
    void cancelUndoGesture();
    void bypassClicked();
    void pinClicked();
    void recordPinUndo(bool pinnedBefore, bool pinnedAfter);
    void updateCursor(const juce::MouseEvent& event);

    InternalEffectEditorWindow& window;
    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    runtime::MixerInsertTarget target;
    std::string effectId;
    domain::InsertEffectState effect;
    std::optional<std::int64_t> automationPlaybackTick;
    InternalEffectWindowCloseButton closeButton;
    InternalEffectWindowToggle bypassToggle;
    InternalEffectWindowToggle pinToggle;
    ui::DropdownMenuOverlay automationMenuOverlay;
    effects::FilterEffectModal filterPanel;
    effects::EqualizerEffectModal equalizerPanel;
    effects::CompressorEffectModal compressorPanel;
    effects::DelayEffectModal delayPanel;
    effects::VinylSimEffectModal vinylSimPanel;
    effects::ReverbEffectModal reverbPanel;
    effects::ModulationEffectModal modulationPanel;
    effects::InsertEffectKnobPanel* activePanel { nullptr };
    Callbacks callbacks;
    juce::ComponentDragger dragger;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> categoryArea;
    bool draggingWindow { false };
    effects::InsertEffectKnobPanel::Values pendingValues {};
    std::array<bool, effects::InsertEffectKnobPanel::slotCount> pendingDirty {};

    // The commit window's timer, owned so that it stops with the editor: a framework one-shot
    // would outlive a closed editor and, still pending when the application quits, leak.
    class CommitTimer final : public juce::Timer
    {
    public:
        explicit CommitTimer(Content& owner) : content(owner) {}
        void timerCallback() override;

    private:
        Content& content;
    };
    CommitTimer commitTimer { *this };
};

} // namespace nolk::desktop
