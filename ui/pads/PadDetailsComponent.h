#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/PadTrackId.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{

class DropdownMenuOverlay;
class ThemeSettings;

// The editor of the selected pad beside the pad grid. For now it paints nothing and keeps what
// its page hands it, so that the page can be built, laid out and wired around it.
class PadDetailsComponent : public juce::Component
{
public:
    // Numbered as the creation mode stored with a pad's chop cues.
    enum class ChopCreationType : int
    {
        manual = 0,
        split = 1,
        detect = 2,
    };

    struct MidiOutputChoice
    {
        juce::String identifier;
        juce::String name;
    };

    // An input pair (or a mono last channel) of the audio device.
    struct AudioInputChoice
    {
        int firstChannel { 0 }; // counts from 0
        juce::String label;
    };

    // One section of a recording in progress.
    struct LiveRecordingPeak
    {
        float minimum { 0.0f };
        float maximum { 0.0f };
    };

    using AssetResolver = std::function<juce::File(const domain::AudioSampleSource&)>;
    using MidiOutputChoicesProvider = std::function<std::vector<MidiOutputChoice>()>;
    using AudioInputChoicesProvider = std::function<std::vector<AudioInputChoice>()>;
    using LiveRecordingPeaksProvider = std::function<const std::vector<LiveRecordingPeak>*()>;

    PadDetailsComponent(ThemeSettings& theme, runtime::ProjectSession& session, bool framed, bool expanded,
                        bool compact);
    ~PadDetailsComponent() override;

    // What the editor asks of its host; an unset one is skipped (the predicates answer false and
    // true).
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<void()> onEditGestureBegin;
    std::function<void()> onEditGestureEnd;
    std::function<void(juce::String)> onEditAutomation;
    std::function<bool(juce::String)> hasAutomation;
    std::function<void(juce::String)> onRemoveAutomation;
    std::function<bool(juce::String)> canMapMidi;
    std::function<void(juce::String)> onMapMidi;
    std::function<void(domain::PadTrackId)> onChopModeRequested;
    std::function<void(domain::PadTrackId, int)> onActiveChopSliceChanged;
    std::function<void(ChopCreationType)> onChopCreationTypeChanged;
    std::function<void(domain::PadTrackId, StemSeparationTarget)> onStemSeparationRequested;

    void setAssetResolver(AssetResolver resolver) { assetResolver = std::move(resolver); }
    void setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs, AudioInputChoicesProvider audioInputs);
    void setLiveRecordingPeaksProvider(LiveRecordingPeaksProvider provider);
    void setLiveRecordingActive(bool active) { liveRecordingActive = active; }
    void setOptionsMenuOverlay(DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    void setUiActive(bool active) { uiActive = active; }
    void setLowPowerMode(bool enabled) { lowPowerMode = enabled; }

    void setChopModeActive(bool active) { chopModeActive = active; }
    void setActiveChopSlice(std::optional<int> slice) { activeChopSlice = slice; }
    void revealActiveChopSlice() {}
    void showStatus(juce::String text) { statusText = std::move(text); }

    // Stem separation: begin gives the token of a newly opened busy overlay (none while no pad
    // is selected); finish and the message end it with a text.
    std::optional<std::uint64_t> beginStemSeparationOverlay(domain::PadTrackId padTrackId);
    void finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token, bool failed,
                                     juce::String message);
    void showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool failed, juce::String message);

    // What the page handed over, for the page's own checks.
    bool isUiActive() const noexcept { return uiActive; }
    bool isLowPowerMode() const noexcept { return lowPowerMode; }
    bool isExpanded() const noexcept { return expanded; }
    bool isCompact() const noexcept { return compact; }
    bool isChopModeActive() const noexcept { return chopModeActive; }
    std::optional<int> getActiveChopSlice() const noexcept { return activeChopSlice; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    bool hasAssetResolver() const { return static_cast<bool>(assetResolver); }
    bool hasMidiInstrumentChoiceProviders() const { return midiOutputChoices && audioInputChoices; }
    const juce::String& getStatusText() const noexcept { return statusText; }

private:
    ThemeSettings& theme;
    runtime::ProjectSession& session;
    bool framed;
    bool expanded;
    bool compact;
    bool uiActive = true;
    bool lowPowerMode = false;
    bool chopModeActive = false;
    bool liveRecordingActive = false;
    std::optional<int> activeChopSlice;
    AssetResolver assetResolver;
    MidiOutputChoicesProvider midiOutputChoices;
    AudioInputChoicesProvider audioInputChoices;
    LiveRecordingPeaksProvider liveRecordingPeaks;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    juce::String statusText;
    std::uint64_t nextOverlayToken = 1;
};

} // namespace nolk::ui
