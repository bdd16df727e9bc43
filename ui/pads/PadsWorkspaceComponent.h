#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "runtime/PadSampleReplacementResult.h"
#include "ui/pads/PadAuditionRequests.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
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

// The pads page: group tabs, the 4x4 grid, its mode buttons and the pad details editor. Until
// the grid and the editor are built it paints nothing and keeps what its owner handed it, so
// that hosts can be built, wired and tested around it.
class PadsWorkspaceComponent : public juce::Component
{
public:
    enum class LayoutMode : int
    {
        compactTouch = 0,
        touch = 1,
        desktop = 2,
    };

    enum class PadMode : int
    {
        pads = 0,
        notes = 1,
        chords = 2,
        levels = 3,
        slices = 4,
    };

    using MidiOutputChoicesProvider = std::function<std::vector<juce::String>()>;
    using AudioInputChoicesProvider = std::function<std::vector<juce::String>()>;

    PadsWorkspaceComponent(ThemeSettings& theme, runtime::ProjectSession& session, LayoutMode layoutMode,
                           bool compactDetails);
    ~PadsWorkspaceComponent() override;

    // What the page asks of its host; an unset one is skipped (the predicates answer false and
    // true, the results a failure).
    std::function<void(const PadContextRequest&)> onPadContextRequested;
    std::function<void(const PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<runtime::PadSampleReplacementResult(domain::PadTrackId, const juce::File&, juce::String)>
        onReplacePadSample;
    std::function<bool(domain::PadTrackId, domain::ExternalPluginInsertState)> onLoadInstrumentPlugin;
    std::function<void()> onEditGestureBegin;
    std::function<void()> onEditGestureEnd;
    std::function<void(juce::String)> onProjectGestureBegin;
    std::function<void()> onProjectGestureFinish;
    std::function<void()> onProjectGestureCancel;
    std::function<void(juce::String)> onEditAutomation;
    std::function<bool(juce::String)> hasAutomation;
    std::function<void(juce::String)> onRemoveAutomation;
    std::function<bool(juce::String)> canMapMidi;
    std::function<void(juce::String)> onMapMidi;
    std::function<void(domain::PadTrackId, StemSeparationTarget)> onStemSeparationRequested;
    std::function<void(const PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(juce::String)> onAudioImportFailed;

    void setOptionsMenuOverlay(DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    void setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver);
    bool hasAudioAssetResolver() const { return static_cast<bool>(audioAssetResolver); }
    void setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs, AudioInputChoicesProvider audioInputs);
    bool hasMidiInstrumentChoiceProviders() const { return midiOutputChoices && audioInputChoices; }
    void showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool success, juce::String message);
    void finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token, bool success,
                                     juce::String message);
    // The last stem-separation message shown, and whether it reported success.
    juce::String stemSeparationOverlayMessage() const { return stemSeparationMessage; }

    // Whether this grid is the one the user plays.
    void setUiActive(bool active) { uiActive = active; }
    bool isUiActive() const noexcept { return uiActive; }

    LayoutMode layoutMode() const noexcept { return layout; }
    bool isCompact() const noexcept { return compact; }

    // The pad modes and their ranges: the chords octave offset moves within -2..+2 in CHORDS,
    // the SLICES page within 1..4 while the selected pad has more slices than the page shows.
    PadMode padMode() const noexcept { return mode; }
    void setPadMode(PadMode newMode);
    int currentChordsOctave() const noexcept { return chordsOctave; }
    int currentSlicePage() const noexcept { return slicePage; }
    bool canStepCurrentChordsOctave(int delta) const;
    bool stepCurrentChordsOctave(int delta);
    bool canStepCurrentSlicePage(int delta) const;
    bool stepCurrentSlicePage(int delta);

    void paint(juce::Graphics&) override {}

private:
    int selectedPadSliceCount() const;

    runtime::ProjectSession& session;
    LayoutMode layout;
    bool compact;
    DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::function<juce::File(const domain::AudioSampleSource&)> audioAssetResolver;
    MidiOutputChoicesProvider midiOutputChoices;
    AudioInputChoicesProvider audioInputChoices;
    juce::String stemSeparationMessage;
    bool uiActive = false;
    PadMode mode = PadMode::pads;
    int chordsOctave = 0;
    int slicePage = 1;
};

} // namespace nolk::ui
