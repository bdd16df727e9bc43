#include "ui/pads/PadsWorkspaceComponent.h"

#include "runtime/ProjectSession.h"

namespace nolk::ui
{

PadsWorkspaceComponent::PadsWorkspaceComponent(ThemeSettings&, runtime::ProjectSession& sessionToUse,
                                               LayoutMode layoutMode, bool compactDetails)
    : session(sessionToUse), layout(layoutMode), compact(compactDetails)
{
    setInterceptsMouseClicks(false, false);
}

PadsWorkspaceComponent::~PadsWorkspaceComponent() = default;

void PadsWorkspaceComponent::setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver)
{
    audioAssetResolver = std::move(resolver);
}

void PadsWorkspaceComponent::setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs,
                                                              AudioInputChoicesProvider audioInputs)
{
    midiOutputChoices = std::move(midiOutputs);
    audioInputChoices = std::move(audioInputs);
}

void PadsWorkspaceComponent::showStemSeparationOverlayMessage(domain::PadTrackId, bool, juce::String message)
{
    stemSeparationMessage = std::move(message);
}

void PadsWorkspaceComponent::finishStemSeparationOverlay(domain::PadTrackId, std::uint64_t, bool, juce::String message)
{
    stemSeparationMessage = std::move(message);
}

void PadsWorkspaceComponent::setPadMode(PadMode newMode)
{
    if (mode == newMode)
        return;
    mode = newMode;
    chordsOctave = 0;
    slicePage = 1;
}

bool PadsWorkspaceComponent::canStepCurrentChordsOctave(int delta) const
{
    if (mode != PadMode::chords || delta == 0)
        return false;
    const auto next = chordsOctave + (delta > 0 ? 1 : -1);
    return next >= -2 && next <= 2;
}

bool PadsWorkspaceComponent::stepCurrentChordsOctave(int delta)
{
    if (!canStepCurrentChordsOctave(delta))
        return false;
    chordsOctave += delta > 0 ? 1 : -1;
    return true;
}

bool PadsWorkspaceComponent::canStepCurrentSlicePage(int delta) const
{
    if (mode != PadMode::slices || delta == 0)
        return false;
    if (delta < 0)
        return slicePage > 1;
    return slicePage < 4 && selectedPadSliceCount() > slicePage * 16;
}

bool PadsWorkspaceComponent::stepCurrentSlicePage(int delta)
{
    if (!canStepCurrentSlicePage(delta))
        return false;
    slicePage += delta > 0 ? 1 : -1;
    return true;
}

int PadsWorkspaceComponent::selectedPadSliceCount() const
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || !pad->source().audioSample.has_value())
        return 0;
    return pad->source().audioSample->chop.cueCount;
}

} // namespace nolk::ui
