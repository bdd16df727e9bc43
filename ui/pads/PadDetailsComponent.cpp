/*
 * Holds what the page hands over, such as choice providers and status text, and numbers the stem
 * separation overlays; nothing here draws.
 */
#include "ui/pads/PadDetailsComponent.h"

#include "runtime/ProjectSession.h"

namespace nolk::ui
{

PadDetailsComponent::PadDetailsComponent(ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                         bool isFramed, bool isExpanded, bool isCompact)
    : theme(themeToUse), session(sessionToUse), framed(isFramed), expanded(isExpanded), compact(isCompact)
{
    // Paints nothing yet: clicks fall through to whatever lies behind.
    setInterceptsMouseClicks(false, false);
    juce::ignoreUnused(theme, framed);
}

PadDetailsComponent::~PadDetailsComponent() = default;

// Both providers are replaced together, and hasMidiInstrumentChoiceProviders answers true only
// while neither is empty.
void PadDetailsComponent::setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs,
                                                           AudioInputChoicesProvider audioInputs)
{
    midiOutputChoices = std::move(midiOutputs);
    audioInputChoices = std::move(audioInputs);
}

void PadDetailsComponent::setLiveRecordingPeaksProvider(LiveRecordingPeaksProvider provider)
{
    liveRecordingPeaks = std::move(provider);
}

std::optional<std::uint64_t> PadDetailsComponent::beginStemSeparationOverlay(domain::PadTrackId)
{
    // The session's selection decides. A refused call uses up no number: the first success returns
    // 1, the next 2.
    if (session.selectedPadTrack() == nullptr)
        return std::nullopt;
    return nextOverlayToken++;
}

// Writes the same statusText as showStemSeparationOverlayMessage and showStatus, so the latest
// text replaces the earlier one.
void PadDetailsComponent::finishStemSeparationOverlay(domain::PadTrackId, std::uint64_t, bool, juce::String message)
{
    statusText = std::move(message);
}

void PadDetailsComponent::showStemSeparationOverlayMessage(domain::PadTrackId, bool, juce::String message)
{
    statusText = std::move(message);
}

} // namespace nolk::ui
