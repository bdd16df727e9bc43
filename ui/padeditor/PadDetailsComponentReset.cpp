// RESET in the steppers' and handles' automation menus, the automation ids that name the shown
// pad, and how the steppers reach the host.
#include "platform/UnicodeText.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
// A default-constructed settings object, so RESET takes RATE, FILTER, AA, GAIN and OUTPUT from the
// domain type instead of a second set of numbers kept here.
const domain::TessikCharacterSettings characterDefaults {};
} // namespace

// Groups 1 to 26 get a letter and others keep their number: 3 becomes 'A' + 2, "GROUP C", while 27
// gives "GROUP 27". Without the range check, 27 would run past Z into punctuation.
juce::String PadDetailsComponent::groupAutomationLabel(domain::GroupId group)
{
    if (group.value >= 1 && group.value <= 26)
        return "GROUP " + juce::String::charToString(static_cast<juce::juce_wchar>('A' + group.value - 1));
    return "GROUP " + juce::String(group.value);
}

// Group 2, pad 5 gives "GROUP B PAD 5". The text is used as an automation id prefix, so a change
// of wording or spacing here changes the ids too.
juce::String PadDetailsComponent::parameterAutomationPrefix(const domain::PadTrackModel& pad)
{
    return groupAutomationLabel(domain::GroupId { pad.id().groupNumber() }) + " PAD "
           + juce::String(pad.id().padNumber());
}

// The same steppers serve whichever pad is shown, so this has to run again when that pad changes;
// with an old prefix their ids would still name the previous pad. A null pad sets an empty prefix.
void PadDetailsComponent::refreshParameterAutomationIdPrefix(const domain::PadTrackModel* pad)
{
    const auto prefix = pad != nullptr ? parameterAutomationPrefix(*pad) : juce::String();
    for (int slot = 1; slot < 7; ++slot)
        stepper(slot).setAutomationParameterIdPrefix(prefix);
    waveform.setAutomationParameterIdPrefix(prefix);
}

// Host callbacks are tested when they fire, not when they are wired, so the host may set them
// after this has run. The lambdas hold a plain this and must not be called once the editor is
// gone.
void PadDetailsComponent::connectSteppers()
{
    for (int slot = 0; slot < 7; ++slot)
        stepper(slot).onStep = [this, slot](int delta) { stepParameter(slot, delta); };
    // Typed text counts only for a MIDI instrument pad, where it is the latency. getIntValue reads
    // the leading number, so "12 ms" gives 12 and text without one gives 0; the setter then clamps
    // it.
    pitchStepper.onTextSubmitted = [this](juce::String text) {
        const auto* pad = session.selectedPadTrack();
        if (pad != nullptr && pad->state() == domain::PadSourceKind::midiInstrument)
            setMidiInstrumentLatencyCompensation(text.getIntValue());
    };

    // The PAGE stepper takes part in none of this: it never has an automation id or menu.
    for (int slot = 1; slot < 7; ++slot)
    {
        auto& parameter = stepper(slot);
        parameter.onEditGestureStart = [this] {
            if (onEditGestureBegin)
                onEditGestureBegin();
        };
        parameter.onEditGestureEnd = [this] {
            if (onEditGestureEnd)
                onEditGestureEnd();
        };
        // resetParameterStepper finds the slot by comparing addresses, so the stepper itself must
        // be passed on, not a copy.
        parameter.onReset = [this, &parameter] { resetParameterStepper(parameter); };
        parameter.onEditAutomation = [this](juce::String name) {
            if (onEditAutomation)
                onEditAutomation(name);
        };
        // With no host callback set, the two questions get opposite answers: removing automation
        // is refused, while MIDI mapping below is allowed.
        parameter.canRemoveAutomation = [this](juce::String name) { return hasAutomation && hasAutomation(name); };
        parameter.onRemoveAutomation = [this](juce::String name) {
            if (onRemoveAutomation)
                onRemoveAutomation(name);
        };
        parameter.canMapMidi = [this](juce::String name) { return ! canMapMidi || canMapMidi(name); };
        parameter.onMapMidi = [this](juce::String name) {
            if (onMapMidi)
                onMapMidi(name);
        };
    }
    waveform.onResetParameter = [this](juce::String name) { resetWaveformParameter(std::move(name)); };
}

// Brackets one edit between the begin and end gesture callbacks, so several setters inside it
// reach the host as one gesture. Callers check beforehand that a value would change, which keeps a
// RESET at the default from opening an empty gesture.
void PadDetailsComponent::performResetEdit(const std::function<void()>& edit)
{
    if (! edit)
        return;
    if (onEditGestureBegin)
        onEditGestureBegin();
    edit();
    if (onEditGestureEnd)
        onEditGestureEnd();
}

void PadDetailsComponent::resetParameterStepper(ValueStepperComponent& control)
{
    int slot = -1;
    for (int i = 1; i < 7; ++i)
        if (&stepper(i) == &control)
            slot = i;
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || slot < 1)
        return;
    // A MIDI pad is handled before the sample check, which would end the method for a pad without
    // a sample. Only slot 3, the latency, has a value to reset.
    if (pad->state() == domain::PadSourceKind::midiInstrument)
    {
        if (slot == 3)
            setMidiInstrumentLatencyCompensation(0);
        return;
    }
    if (pad->audioSampleSource() == nullptr)
        return;
    if (isChopParameterPage())
    {
        resetChopParameter(*pad, slot);
        return;
    }
    resetSampleParameter(*pad, sampleParameterAt(slot, pad));
}

// Each named parameter is compared with its default first, and nothing is done if it already
// matches. The edits capture copies of the id and settings, so they don't read through pad while
// the session changes it. The caller must have checked that audioSampleSource() is not null.
void PadDetailsComponent::resetSampleParameter(const domain::PadTrackModel& pad, const juce::String& name)
{
    const auto id = pad.id();
    const auto& playback = pad.audioSampleSource()->playback;
    const auto character = playback.character;

    if (name == "TYPE")
    {
        if (playback.triggerMode != domain::SampleTriggerMode::gate && ! playback.loop.loopActive)
            return;
        auto loop = playback.loop;
        loop.loopActive = false;
        performResetEdit([this, id, loop] {
            session.setPadLoopSettings(id, loop);
            session.setPadTriggerMode(id, domain::SampleTriggerMode::oneShot);
            refreshParameterSteppers(session.selectedPadTrack());
        });
    }
    else if (name == "POLY")
    {
        if (playback.voice.allocationMode == domain::VoiceAllocationMode::polyphonic && playback.voice.maxVoices == 16)
            return;
        auto voice = playback.voice;
        voice.allocationMode = domain::VoiceAllocationMode::polyphonic;
        voice.maxVoices = 16;
        performResetEdit([this, id, voice] { session.setPadVoiceSettings(id, voice); });
    }
    else if (name == "PITCH")
    {
        if (pad.pitch().value != 0)
            performResetEdit([this, id] { session.setPadPitch(id, domain::PitchSemitones { 0 }); });
    }
    else if (name == "LOOP")
    {
        // LOOP and ADSR only hide an editor on the waveform. No pad data changes, so no gesture is
        // opened.
        if (! loopEditorShown)
            return;
        loopEditorShown = false;
        waveform.setLoopEditorVisible(false);
        refreshParameterSteppers(session.selectedPadTrack());
    }
    else if (name == "ADSR")
    {
        if (! adsrOverlayShown)
            return;
        adsrOverlayShown = false;
        waveform.setAdsrOverlayVisible(false);
        refreshParameterSteppers(session.selectedPadTrack());
    }
    else if (name == "MUTE")
    {
        if (playback.muteGroup != 0)
            performResetEdit([this, id] { session.setPadMuteGroup(id, 0); });
    }
    else if (name == "PAN")
    {
        if (playback.voice.channelMode == domain::AudioChannelMode::stereo)
            return;
        auto voice = playback.voice;
        voice.channelMode = domain::AudioChannelMode::stereo;
        performResetEdit([this, id, voice] { session.setPadVoiceSettings(id, voice); });
    }
    else if (name == "REVERSE")
    {
        if (playback.reverse)
            performResetEdit([this, id] { session.setPadReverse(id, false); });
    }
    else
    {
        // An unmatched name leaves next equal to character and ends at the comparison below. RATE
        // does so too when neither of its two engines is active, so with the clean engine it
        // changes nothing.
        auto next = character;
        if (name == "CHAR")
            next.activeEngine = domain::CharacterEngine::clean;
        else if (name == "RATE" && character.activeEngine == domain::CharacterEngine::tessik)
            next.tessik.rate = characterDefaults.rate;
        else if (name == "RATE" && character.activeEngine == domain::CharacterEngine::pallo)
            next.palloRateMode = domain::PalloRateMode::hifi;
        else if (name == "FILTER")
            next.tessik.filter = characterDefaults.filter;
        else if (name == "AA")
            next.tessik.aaFilter = characterDefaults.aaFilter;
        else if (name == "GAIN")
            next.tessik.gain = characterDefaults.gain;
        else if (name == "OUTPUT")
            next.tessik.output = characterDefaults.output;
        if (next == character)
            return;
        performResetEdit([this, next] { commitCharacterEngineState(next); });
    }
}

void PadDetailsComponent::resetWaveformParameter(juce::String name)
{
    name = platform::upperCaseText(name.trim());
    const auto* pad = session.selectedPadTrack();
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return;
    const auto id = pad->id();
    const auto& playback = sample->playback;

    if (name == "START" || name == "END")
    {
        // Only the named edge moves: with a region of 0.2 to 0.8, END asks for 0.2 to 1.0.
        auto region = playback.region;
        (name == "START" ? region.startNormalized : region.endNormalized) = name == "START" ? 0.0 : 1.0;
        if (region == playback.region)
            return;
        performResetEdit([this, id, region] { session.requestPadSampleRegionSnap(id, region); });
        return;
    }
    if (name == "ATTACK" || name == "DECAY SUSTAIN" || name == "RELEASE")
    {
        auto adsr = playback.adsr;
        if (name == "ATTACK")
        {
            adsr.attackFraction = 0.0;
            adsr.attackLevel = 1.0;
        }
        else if (name == "DECAY SUSTAIN")
        {
            adsr.decayFraction = 0.0;
            adsr.sustainLevel = 1.0;
        }
        else
        {
            adsr.releaseFraction = 0.0;
        }
        if (adsr == playback.adsr)
            return;
        performResetEdit([this, id, adsr] { session.setPadAdsr(id, adsr); });
        return;
    }

    // Loop points return to the edges of the region, not of the sample. With a region of 0.2 to
    // 0.8, LOOP START goes to 0.2, and LOOP END and LOOP RELEASE go to 0.8.
    auto loop = playback.loop;
    if (name == "LOOP ACTIVE")
        loop.loopActive = false;
    else if (name == "LOOP START")
        loop.loopStartNormalized = playback.region.startNormalized;
    else if (name == "LOOP END")
        loop.loopEndNormalized = playback.region.endNormalized;
    else if (name == "LOOP RELEASE")
        loop.loopReleaseNormalized = playback.region.endNormalized;
    else if (name == "LOOP CROSSFADE")
        loop.crossfadeSeconds = 0.0;
    else
        return;
    if (loop == playback.loop)
        return;
    performResetEdit([this, loop] { commitLoopSettings(loop); });
    refreshParameterSteppers(session.selectedPadTrack());
}

} // namespace nolk::ui
