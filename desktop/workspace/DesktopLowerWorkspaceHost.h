#pragma once

#include "audio/engine/MixerMeterSnapshot.h"
#include "audio/engine/MixerStereoPeak.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/live/DesktopLiveWorkspace.h"
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "desktop/patterns/DesktopPianoWorkspace.h"
#include "desktop/patterns/DesktopSequenceWorkspace.h"
#include "desktop/patterns/DesktopStepsWorkspace.h"
#include "desktop/pool/DesktopPoolWorkspace.h"
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"
#include "desktop/workspace/PadsMixerStripDisplay.h"
#include "desktop/workspace/PadsMixerStripEditing.h"
#include "domain/AutomationState.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pages/DesktopPages.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolk::desktop
{

// The lower half of a window: one workspace per page for the host's whole life, one of them on
// screen, the current group's and pad's channel strips beside the PADS grid, and the
// workspaces' requests passed on to the controller's callbacks at the moment they are made.
class DesktopLowerWorkspaceHost final : public juce::Component,
                                        private ui::ThemeListener,
                                        private runtime::ProjectSession::Listener,
                                        private juce::Timer
{
public:
    // Entries 0..127 are the pads ((group - 1) * 16 + pad - 1), 128..135 the groups 1..8.
    using StripMeterLevels = PadsStripMeterLevels;
    static constexpr std::size_t stripMeterCount = std::tuple_size_v<StripMeterLevels>;

    DesktopLowerWorkspaceHost(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopLowerWorkspaceHost() override;

    void setPage(Page page);
    Page getCurrentPage() const noexcept { return currentPage; }
    // Replaces every callback; an empty member of the bundle leaves that request unanswered.
    void applyCallbacks(DesktopWorkspaceHostCallbacks newCallbacks);

    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay);
    // The rounded panel it paints, in its own coordinates; empty while the lower workspace is
    // hidden.
    void setPanelBounds(juce::Rectangle<int> bounds)
    {
        panelArea = bounds;
        repaint();
    }
    juce::Rectangle<int> panelBounds() const noexcept { return panelArea; }
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick);
    void setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver);
    void setInstrumentPluginChoicesProvider(std::function<std::vector<domain::ExternalPluginInsertState>()> provider);
    void setMidiInstrumentChoiceProviders(ui::PadsWorkspaceComponent::MidiOutputChoicesProvider midiOutputs,
                                          ui::PadsWorkspaceComponent::AudioInputChoicesProvider audioInputs);
    // The PADS page's pad editor runs its stem-separation card while the pad shows: a token, or
    // none when it shows another pad.
    std::optional<std::uint64_t> beginPadStemSeparationOverlay(domain::PadTrackId padTrackId);
    void showPadStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool success, juce::String message);
    void finishPadStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token, bool success,
                                        juce::String message);

    static bool hasAutomationLane(const domain::AutomationState* state, const char* parameterId);

    // --- Pad-details automation and MIDI map, on the selected pad ------------------------------
    static std::string padDetailsAutomationParameterId(juce::String label);
    static double padDetailsAutomationValue(const domain::PadTrackModel& pad, const std::string& parameterId);
    static domain::AutomationLane defaultPadDetailsAutomationLane(const domain::PadTrackModel& pad,
                                                                  const std::string& parameterId);
    static bool isMidiMappablePadDetailsParameterId(const std::string& parameterId);
    void addSelectedPadDetailsAutomation(juce::String label);
    bool selectedPadDetailsAutomationExists(juce::String label) const;
    void removeSelectedPadDetailsAutomation(juce::String label);
    void requestSelectedPadDetailsMidiMap(juce::String label);
    // Reach the controller only with a request that names a lane, and a valid parameter.
    void requestAutomationFocus(DesktopAutomationFocusRequest request);
    void requestMidiMap(domain::MidiMappedParameter parameter);

    // --- PADS-page strips -----------------------------------------------------------------------
    void configurePadsMixerStrips();
    void refreshPadsMixerStrips();
    void smoothMeterSnapshot(const audio::MixerMeterSnapshot& snapshot);
    // "GROUP B PAD 03" for the selected pad; "PAD 03" when its group is gone, "PAD" without one.
    juce::String selectedPadTargetLabel() const;
    // "GROUP B" for the selected group, "GROUP" without one.
    juce::String selectedGroupTargetLabel() const;
    // What the strips show: automation while it plays (or at the timeline's tick), else the
    // stored mix.
    domain::MixerChannelState effectiveMixForGroup(const domain::GroupModel& group) const;
    domain::MixerChannelState effectiveMixForPad(const domain::PadTrackModel& pad) const;
    static juce::String groupDisplayName(const domain::GroupModel& group);
    static juce::String padDisplayName(const domain::PadTrackModel& pad);
    static std::vector<DesktopChannelStripComponent::InsertRowState> insertRowsFor(const domain::InsertEffectChain& chain);
    // The strips' edits: every callback they report lands here.
    PadsMixerStripEditing& padsStripEditing() noexcept { return stripEditing; }

    ui::PadsWorkspaceComponent& padsWorkspace() noexcept { return pads; }
    DesktopPoolWorkspace& poolWorkspace() noexcept { return pool; }
    DesktopSequenceWorkspace& sequenceWorkspace() noexcept { return sequence; }
    DesktopStepsWorkspace& stepsWorkspace() noexcept { return steps; }
    DesktopPianoWorkspace& pianoWorkspace() noexcept { return piano; }
    DesktopBrowserWorkspace& browserWorkspace() noexcept { return browser; }
    DesktopLiveWorkspace& liveWorkspace() noexcept { return live; }
    DesktopMixerWorkspace& mixerWorkspace() noexcept { return mixer; }
    DesktopChannelStripComponent& groupStrip() noexcept { return groupChannelStrip; }
    DesktopChannelStripComponent& padStrip() noexcept { return padChannelStrip; }
    const StripMeterLevels& meterLevels() const noexcept { return stripMeterLevels; }

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    friend class DesktopLowerWorkspaceHostTestAccess;

    void wireWorkspaceCallbacks();
    void wirePadsWorkspace();
    void wirePatternWorkspaces();
    void wireBrowserWorkspace();
    // Every pad page imports on the worker when the callbacks have a taker (set again with them).
    void wirePadAudioImports();
    void wirePadAudioImports(ui::PadsWorkspaceComponent& page);
    void wireMixerWorkspace();
    void updateUiActiveStates();
    void applyMeterTimerRule();
    void resyncPageContent(Page page);

    void themeChanged() override;
    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId) override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectMixerChanged(runtime::ProjectSession&) override;
    void projectMixerParametersChanged(runtime::ProjectSession&) override;
    void projectInsertEffectParametersChanged(runtime::ProjectSession&, runtime::MixerInsertTarget,
                                              const std::string&, int) override
    {
    }
    void timerCallback() override;
    std::optional<std::int64_t> effectiveMixTick() const;
    PadsMixerStripEditing::Ports makeStripEditingPorts();

    DesktopWorkspaceHostCallbacks callbacks;
    ui::ThemeSettings& themeSettings;
    runtime::ProjectSession& session;
    ui::PadsWorkspaceComponent pads;
    DesktopPoolWorkspace pool;
    DesktopSequenceWorkspace sequence;
    DesktopStepsWorkspace steps;
    DesktopPianoWorkspace piano;
    DesktopBrowserWorkspace browser;
    DesktopLiveWorkspace live;
    DesktopMixerWorkspace mixer;
    DesktopChannelStripComponent groupChannelStrip;
    DesktopChannelStripComponent padChannelStrip;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    StripMeterLevels stripMeterLevels {};
    std::optional<std::int64_t> automationPlaybackTick;
    bool applyingStripEdit = false;
    Page currentPage = Page::PADS;
    juce::Rectangle<int> panelArea;
    // The PADS-page strips' display and edits, over the members above.
    PadsMixerStripDisplay stripDisplay { session, groupChannelStrip, padChannelStrip, stripMeterLevels };
    PadsMixerStripEditing stripEditing { makeStripEditingPorts() };
};

} // namespace nolk::desktop
