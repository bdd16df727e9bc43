// The stepper row: which pages a pad has, what each slot shows and what a step of it changes,
// the LOOP and ADSR overlay toggles, and the two commits that also reach sounding voices.
#include "ui/padeditor/PadDetailsComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "ui/padeditor/PadDetailsParameterText.h"
#include "ui/padeditor/PadSourceQueries.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using domain::CharacterEngine;

// A missing sample matches no engine, so callers can ask about an empty pad without a null check
// of their own.
bool isEngine(const domain::AudioSampleSource* sample, CharacterEngine engine)
{
    return sample != nullptr && sample->playback.character.activeEngine == engine;
}

// What a slot shows: its label, its value and which arrows are enabled.
struct SlotView
{
    // The arrows default to disabled, so a view built from just a label and a value is read-only.
    juce::String label;
    juce::String value;
    bool down = false;
    bool up = false;
};

juce::String onOff(bool on)
{
    return on ? "ON" : "OFF";
}

// A mode outside the three named cases still gets a text, HIFI, rather than a blank slot.
juce::String palloRateText(domain::PalloRateMode mode)
{
    switch (mode)
    {
        case domain::PalloRateMode::standard:
            return "STANDARD";
        case domain::PalloRateMode::lofi:
            return "LOFI";
        case domain::PalloRateMode::lofi2:
            return "LOFI2";
        default:
            return "HIFI";
    }
}

// Turns the stored mode into a stepper position from 0 to 3 by using the enum's own number; a
// value outside 1 to 3 becomes 0. stepSampleParameter casts the stepped position straight back to
// the enum, so renumbering the enumerators would change what a step of RATE selects.
int palloRatePosition(domain::PalloRateMode mode)
{
    const auto value = static_cast<int>(mode);
    return value >= 1 && value <= 3 ? value : 0;
}

// Stepper order of PAN: LEFT, RIGHT, MONO, STEREO; an unknown stored mode counts as STEREO.
int panPosition(domain::AudioChannelMode mode)
{
    switch (mode)
    {
        case domain::AudioChannelMode::monoLeft:
            return 0;
        case domain::AudioChannelMode::monoRight:
            return 1;
        case domain::AudioChannelMode::mono:
            return 2;
        default:
            return 3;
    }
}

// Inverse of panPosition for positions 0 to 3, so the array must keep the order of that switch.
// The clamp keeps the index inside the array: -1 gives LEFT and 5 gives STEREO.
domain::AudioChannelMode panMode(int position)
{
    static const domain::AudioChannelMode modes[] = { domain::AudioChannelMode::monoLeft,
                                                      domain::AudioChannelMode::monoRight,
                                                      domain::AudioChannelMode::mono, domain::AudioChannelMode::stereo };
    return modes[std::clamp(position, 0, 3)];
}

// Stepper order of CHAR: OFF, PALLO, TESSIK.
int characterPosition(CharacterEngine engine)
{
    return engine == CharacterEngine::pallo ? 1 : engine == CharacterEngine::tessik ? 2 : 0;
}

// Maps a slot name to the integer field it edits, or null for a name that is not a plain TESSIK
// value. The pointer aims into the struct passed in, so it is valid just as long as that struct;
// callers pass a copy of the character state. RATE is absent because it has its own range and is
// shared with PALLO.
int* tessikValue(domain::TessikCharacterSettings& tessik, const juce::String& name)
{
    if (name == "FILTER")
        return &tessik.filter;
    if (name == "AA")
        return &tessik.aaFilter;
    if (name == "GAIN")
        return &tessik.gain;
    if (name == "OUTPUT")
        return &tessik.output;
    return nullptr;
}

// Both conditions are needed: a pad whose mode is polyphonic but whose maxVoices is 1 reads MONO,
// and the next step of POLY then turns it into real polyphony with 16 voices.
bool isPolyText(const domain::VoiceSettings& voice)
{
    return voice.allocationMode != domain::VoiceAllocationMode::monophonic && voice.maxVoices >= 2;
}

// The slots of a sample page; the chop page's first slot is named apart from the trigger TYPE.
const std::vector<std::vector<juce::String>>& pageTable(bool expanded)
{
    // Six slots fit on an expanded page. A page's position in the table plus one is its
    // parameterPage number, and the names are the keys that both the slot text and
    // stepSampleParameter look up, so renaming one here means changing it there too.
    static const std::vector<std::vector<juce::String>> expandedPages {
        { "TYPE", "POLY", "PITCH", "LOOP", "ADSR", "MUTE" },
        { "PAN", "REVERSE" },
        { "CHAR", "RATE", "FILTER", "AA", "GAIN", "OUTPUT" },
    };
    // Compact editors show at most slots 1 to 3, so LOOP, ADSR and MUTE, out of sight in slots 4
    // to 6 of page 1, get page 2 to themselves, and the six character values are split over pages
    // 4 and 5.
    static const std::vector<std::vector<juce::String>> compactPages {
        { "TYPE", "POLY", "PITCH", "LOOP", "ADSR", "MUTE" },
        { "LOOP", "ADSR", "MUTE" },
        { "PAN", "REVERSE" },
        { "CHAR", "RATE", "FILTER" },
        { "AA", "GAIN", "OUTPUT" },
    };
    return expanded ? expandedPages : compactPages;
}
} // namespace

// --- Pages ---------------------------------------------------------------------------------------------------

int PadDetailsComponent::parameterPageCount(const domain::PadTrackModel* pad) const
{
    // In chop mode the chop page comes after the whole table, whatever engine is active: 3 + 1 = 4
    // pages expanded, 5 + 1 = 6 compact. Without chop mode, a compact editor offers page 5 just
    // for TESSIK, since AA, GAIN and OUTPUT belong to that engine.
    const auto* sample = sampleOf(pad);
    if (chopModeActive && sample != nullptr)
        return expanded ? 4 : 6;
    if (expanded)
        return 3;
    return isEngine(sample, CharacterEngine::tessik) ? 5 : 4;
}

// The numbers repeat the chop page counts of parameterPageCount and must change with them. No
// sample is checked here, so callers have to do that themselves.
bool PadDetailsComponent::isChopParameterPage() const
{
    return chopModeActive && parameterPage == (expanded ? 4 : 6);
}

// Gives the parameter name behind a slot on the current page, or an empty string when there is
// none. refreshSamplePage draws from this name and stepParameter acts on it, which keeps a step
// tied to what the slot shows.
juce::String PadDetailsComponent::sampleParameterAt(int slot, const domain::PadTrackModel* pad) const
{
    if (slot < 1 || slot > 6)
        return {};
    // The chop page has no row in the page table, so it must be handled before the lookup. Its
    // second slot depends on the creation type: a slice count for split, a sensitivity for detect,
    // nothing for manual.
    if (chopModeActive && sampleOf(pad) != nullptr && parameterPage == parameterPageCount(pad))
    {
        if (slot == 1)
            return "CHOP TYPE";
        if (slot == 2)
            return chopCreationType == ChopCreationType::split    ? "SLICES"
                   : chopCreationType == ChopCreationType::detect ? "SENS"
                                                                   : juce::String();
        return {};
    }
    const auto& pages = pageTable(expanded);
    // Guards the index below, because parameterPage can be larger than the table until
    // refreshSamplePage has lowered it.
    if (parameterPage < 1 || parameterPage > static_cast<int>(pages.size()))
        return {};
    const auto& page = pages[static_cast<std::size_t>(parameterPage - 1)];
    return slot <= static_cast<int>(page.size()) ? page[static_cast<std::size_t>(slot - 1)] : juce::String();
}

// --- Refresh -------------------------------------------------------------------------------------------------

void PadDetailsComponent::refreshParameterSteppers(const domain::PadTrackModel* pad)
{
    refreshParameterAutomationIdPrefix(pad);
    refreshInstrumentPanelText(pad);
    // Typing is switched off for the whole row first; refreshMidiInstrumentPage turns it on again
    // for the latency slot. Without this reset the slot would stay editable after another kind of
    // pad is selected.
    for (int slot = 0; slot < 7; ++slot)
        stepper(slot).setTextEditable(false);

    // While stretching in a compact editor, the cancel and confirm buttons replace the whole row,
    // so nothing below may run and show the steppers again. A non-null sample is taken as proof
    // that pad is non-null too.
    if (compact && sampleOf(pad) != nullptr && stretchEditorActive)
    {
        for (int slot = 0; slot < 7; ++slot)
            stepper(slot).setVisible(false);
        const auto busy = session.isPadDestructiveEditInProgress(pad->id());
        cancelButton->setVisible(true);
        confirmButton->setVisible(true);
        cancelButton->setEnabled(! busy);
        // Confirm needs a pending edit, which updateStretchPendingEdit sets and clears; that
        // method refreshes this row so the button follows the drag.
        confirmButton->setEnabled(! busy && pendingStretchEdit.has_value());
        return;
    }
    cancelButton->setVisible(false);
    confirmButton->setVisible(false);

    // Also clears the arrows, so a slot left over from a sample page keeps no enabled step while
    // it is hidden.
    const auto hideFrom = [this](int first) {
        for (int slot = first; slot < 7; ++slot)
        {
            stepper(slot).setVisible(false);
            stepper(slot).setCanStepDown(false);
            stepper(slot).setCanStepUp(false);
        }
    };
    if (pad != nullptr && pad->state() == domain::PadSourceKind::instrumentPlugin)
    {
        refreshInstrumentPage(*pad);
        // An instrument pad uses slots 0 and 1, and a MIDI instrument pad slots 0 to 3; the rest
        // are hidden from there on.
        hideFrom(2);
        return;
    }
    if (pad != nullptr && pad->state() == domain::PadSourceKind::midiInstrument)
    {
        refreshMidiInstrumentPage(*pad);
        hideFrom(4);
        return;
    }
    refreshSamplePage(pad);
}

// Also handles a null or empty pad, which shows default texts with the arrows of slots 1 to 6
// disabled. Page clamping comes first because the chop test, the slot names and the visibility
// rules below read parameterPage.
void PadDetailsComponent::refreshSamplePage(const domain::PadTrackModel* pad)
{
    const auto* sample = sampleOf(pad);
    const auto pages = parameterPageCount(pad);
    // The page count can shrink under the current page. For example, a compact editor on page 5
    // with TESSIK drops to page 4 once the character engine changes.
    parameterPage = std::min(parameterPage, pages);

    if (chopModeActive && sample != nullptr && isChopParameterPage())
    {
        // While a detection is pending for this pad, the type, slice count and sensitivity on
        // screen are kept; otherwise they are reloaded from the sample's stored chop settings.
        // Reloading during detection would replace the user's current choice with the older stored
        // one.
        const auto detecting = pendingChopDetectPad.has_value() && pendingChopDetectPad->value() == pad->id().value();
        if (! detecting)
        {
            // The stored number is clamped to 0 to 2 before the cast, so an out-of-range value
            // cannot become an unnamed creation type. The slice count is limited to 2 to 64, the
            // same range the SLICES arrows use.
            chopCreationType
                = static_cast<ChopCreationType>(std::clamp(static_cast<int>(sample->chop.creationMode), 0, 2));
            if (chopCreationType == ChopCreationType::split)
                chopSplitCount = std::clamp(sample->chop.cueCount, 2, 64);
            else if (chopCreationType == ChopCreationType::detect)
                if (const auto remembered = rememberedChopDetectSensitivity(pad->id(), sample->chop))
                    chopDetectSensitivity = *remembered;
        }
    }

    pageStepper.setVisible(true);
    pageStepper.setLabel("PAGE");
    pageStepper.setValueText(juce::String(parameterPage));
    pageStepper.setCanStepDown(parameterPage >= 2);
    pageStepper.setCanStepUp(parameterPage < pages);

    const auto tessik = isEngine(sample, CharacterEngine::tessik);
    const auto pallo = isEngine(sample, CharacterEngine::pallo);
    // Builds the view for one parameter name. The arrow limits given here mirror the clamps in
    // stepSampleParameter, so a change to a range such as MUTE's 0 to 32 has to be made in both
    // places.
    const auto describe = [&](const juce::String& name) -> SlotView {
        // The chop page's first slot has its own key so that it is not mistaken for the trigger
        // type, but the user sees TYPE on both.
        const auto label = name == "CHOP TYPE" ? juce::String("TYPE") : name;
        if (sample == nullptr)
        {
            // Texts for a pad without a sample. Names that are not listed get an empty value.
            static const std::pair<const char*, const char*> fallbacks[] = {
                { "TYPE", "SHOT" }, { "POLY", "MONO" },    { "PITCH", "0 st" }, { "LOOP", "OFF" },
                { "ADSR", "OFF" },  { "MUTE", "OFF" },     { "PAN", "MONO" },   { "REVERSE", "OFF" },
                { "CHAR", "OFF" },
            };
            for (const auto& [fallbackName, text] : fallbacks)
                if (name == fallbackName)
                    return { label, text };
            return { label, {} };
        }
        const auto& playback = sample->playback;
        const auto& character = playback.character;
        if (name == "TYPE")
        {
            // An active loop takes precedence over the trigger mode: a gated pad with its loop on
            // reads LOOP, and both arrows are off until the loop is switched off.
            const auto text = playback.loop.loopActive                                 ? "LOOP"
                              : playback.triggerMode == domain::SampleTriggerMode::gate ? "GATE"
                                                                                         : "SHOT";
            return { label, text, ! playback.loop.loopActive, ! playback.loop.loopActive };
        }
        if (name == "POLY")
            return { label, isPolyText(playback.voice) ? "POLY" : "MONO", true, true };
        if (name == "PITCH")
        {
            const auto pitch = pad->pitch().value;
            return { label, juce::String(pitch) + " st", pitch > -24, pitch < 24 };
        }
        if (name == "LOOP")
            return { label, onOff(loopEditorShown), true, true };
        if (name == "ADSR")
            return { label, onOff(adsrOverlayShown), true, true };
        if (name == "MUTE")
            return { label, playback.muteGroup == 0 ? juce::String("OFF") : juce::String(playback.muteGroup),
                     playback.muteGroup > 0, playback.muteGroup < 32 };
        if (name == "PAN")
        {
            const auto stereo = sample->metadata.numChannels >= 2;
            const auto mode = playback.voice.channelMode;
            // PAN can be stepped just with two or more channels. Up is enabled for the three named
            // modes rather than for everything but stereo, so an unknown stored mode, which counts
            // as the last position, has no up arrow.
            return { label, padeditor::channelModeLabel(sample), stereo && mode != domain::AudioChannelMode::monoLeft,
                     stereo
                         && (mode == domain::AudioChannelMode::monoLeft || mode == domain::AudioChannelMode::monoRight
                             || mode == domain::AudioChannelMode::mono) };
        }
        if (name == "REVERSE")
            return { label, onOff(playback.reverse), true, true };
        if (name == "CHAR")
            return { label, tessik ? "TESSIK" : pallo ? "PALLO" : "OFF", tessik || pallo,
                     ! tessik };
        if (name == "RATE")
        {
            // The same slot serves both engines: a number from 30 to 200 for TESSIK, a named mode
            // for PALLO, and blank when neither is active.
            if (tessik)
                return { label, juce::String(character.tessik.rate), character.tessik.rate > 30,
                         character.tessik.rate < 200 };
            if (pallo)
            {
                const auto position = palloRatePosition(character.palloRateMode);
                return { label, palloRateText(character.palloRateMode), position >= 1,
                         character.palloRateMode != domain::PalloRateMode::lofi2 };
            }
            return { label, {} };
        }
        // tessikValue needs a mutable struct while the sample is const, so a local copy is read.
        // RATE has already returned above.
        auto tessikCopy = character.tessik;
        if (auto* value = tessikValue(tessikCopy, name))
            return { label, juce::String(*value), *value > 0, *value < 99 };
        if (name == "CHOP TYPE")
        {
            const auto text = chopCreationType == ChopCreationType::split    ? "SPLIT"
                              : chopCreationType == ChopCreationType::detect ? "DETECT"
                                                                              : "MANUAL";
            return { label, text, chopCreationType != ChopCreationType::manual,
                     chopCreationType != ChopCreationType::detect };
        }
        if (name == "SLICES")
            return { label, juce::String(chopSplitCount), chopSplitCount > 2, chopSplitCount < 64 };
        if (name == "SENS")
            return { label, juce::String(chopDetectSensitivity) + "%", chopDetectSensitivity > 0,
                     chopDetectSensitivity < 100 };
        return { label, {} };
    };

    // The character page is number 3 expanded and 4 compact, following the page table.
    const auto chopPage = chopModeActive && sample != nullptr && parameterPage == pages;
    const auto charPage = ! chopPage && (expanded ? parameterPage == 3 : parameterPage == 4);
    for (int slot = 1; slot < 7; ++slot)
    {
        auto& control = stepper(slot);
        const auto name = sampleParameterAt(slot, pad);
        // Sets the basic visibility: slots 1 to 3 show, except slot 3 on the expanded PAN page,
        // which has two parameters. Slots 4 to 6 need the expanded editor, on page 1 or on the
        // character page with TESSIK.
        auto visible = slot <= 2 || (slot == 3 && ! (expanded && parameterPage == 2));
        if (slot >= 4)
            visible = expanded && (parameterPage == 1 || (parameterPage == 3 && tessik));
        // Then takes slots away again. On the character page PALLO keeps CHAR and RATE, and with
        // no engine just CHAR remains; the chop page keeps its type and, unless manual, one value.
        if ((slot == 3 && ! expanded && parameterPage == 3) || (slot == 3 && (chopPage || (charPage && ! tessik)))
            || (slot == 2 && ((charPage && ! tessik && ! pallo) || (chopPage && name.isEmpty())))
            || (slot >= 4 && chopPage) || name.isEmpty())
            visible = false;

        const auto view = describe(name);
        // An unnamed slot keeps its old label while its value is cleared; it is hidden anyway.
        if (name.isNotEmpty())
            control.setLabel(view.label);
        control.setValueText(view.value);
        control.setVisible(visible);
        // Arrows also require visibility and a sample, so a hidden slot or a default text cannot
        // be stepped.
        control.setCanStepDown(visible && sample != nullptr && view.down);
        control.setCanStepUp(visible && sample != nullptr && view.up);
    }
}

void PadDetailsComponent::refreshInstrumentPage(const domain::PadTrackModel& pad)
{
    const auto* plugin = pad.instrumentPluginSource();
    std::vector<std::string> keys;
    // Collects the distinct plugin instances used across all groups of the project. Pads that
    // share an instance have the same key and count once.
    for (const auto& group : session.getProject().groups())
        for (const auto& other : group.padTracks())
            if (const auto* state = other.instrumentPluginSource())
            {
                const auto key = padeditor::instrumentInstanceKey(*state);
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }

    pageStepper.setVisible(true);
    pageStepper.setLabel("INSTRUMENT");
    pageStepper.setValueText(plugin != nullptr ? padeditor::externalPluginDisplayName(*plugin) : juce::String("EMPTY"));
    pageStepper.setCanStepDown(plugin != nullptr);
    // Stepping up needs somewhere to go. With a single instance in the project, a pad already
    // holding a plugin has no other choice, while an empty one can still take it.
    pageStepper.setCanStepUp(! keys.empty() && (keys.size() > 1 || plugin == nullptr));

    typeStepper.setVisible(true);
    typeStepper.setLabel("PAD NOTE");
    typeStepper.setValueText(padeditor::midiNoteName(plugin != nullptr ? plugin->padNoteMidi : 60));
    // The pad note runs from 36 to 96. Without a plugin the slot shows the name of note 60 and
    // neither arrow works.
    typeStepper.setCanStepDown(plugin != nullptr && plugin->padNoteMidi > 36);
    typeStepper.setCanStepUp(plugin != nullptr && plugin->padNoteMidi < 96);
}

void PadDetailsComponent::refreshMidiInstrumentPage(const domain::PadTrackModel& pad)
{
    // The settings can be null even for a pad of this kind; the slots then show NONE, note 60 and
    // 0 ms, with no arrows and no typing.
    const auto* settings = pad.midiInstrumentSource();
    for (int slot = 0; slot < 4; ++slot)
        stepper(slot).setVisible(true);

    pageStepper.setLabel("MIDI OUT");
    const auto hasOutput = settings != nullptr && settings->hasMidiOutput();
    // Prefers the stored device name and falls back to the identifier, so a chosen output without
    // a name is still told apart from NONE.
    pageStepper.setValueText(! hasOutput                        ? juce::String("NONE")
                             : ! settings->midiOutputName.empty() ? juce::String(settings->midiOutputName)
                                                                  : juce::String(settings->midiOutputIdentifier));
    pageStepper.setCanStepDown(hasOutput);
    pageStepper.setCanStepUp(settings != nullptr && static_cast<bool>(midiOutputChoices));

    const auto root = settings != nullptr ? settings->rootNoteMidi : 60;
    typeStepper.setLabel("ROOT NOTE");
    typeStepper.setValueText(padeditor::midiNoteName(root));
    typeStepper.setCanStepDown(settings != nullptr && root > 36);
    typeStepper.setCanStepUp(settings != nullptr && root < 96);

    const auto hasInput = settings != nullptr && settings->hasAudioInput();
    polyStepper.setLabel("AUDIO IN");
    // Without a name the input is shown by its channel, counted from one: a stored first channel
    // of 0 reads IN 1.
    polyStepper.setValueText(! hasInput ? juce::String("NONE")
                             : ! settings->audioInputName.empty()
                                 ? juce::String(settings->audioInputName)
                                 : "IN " + juce::String(settings->audioInputFirstChannel + 1));
    polyStepper.setCanStepDown(hasInput);
    polyStepper.setCanStepUp(settings != nullptr && static_cast<bool>(audioInputChoices));

    const auto latency = settings != nullptr ? settings->latencyCompensationMs : 0;
    pitchStepper.setLabel("LATENCY");
    pitchStepper.setValueText(juce::String(latency) + " ms");
    pitchStepper.setCanStepDown(settings != nullptr && latency > 0);
    pitchStepper.setCanStepUp(settings != nullptr && latency < 100);
    pitchStepper.setTextEditable(settings != nullptr);
}

// --- Steps ---------------------------------------------------------------------------------------------------

void PadDetailsComponent::stepParameter(int slot, int delta)
{
    // Routes a step by pad kind first, since the same slot number means different things: slot 1
    // is the pad note, the root note or a sample parameter. Slots an instrument pad does not use
    // fall through to the kind check below and do nothing.
    const auto* pad = session.selectedPadTrack();
    if (pad != nullptr && pad->state() == domain::PadSourceKind::instrumentPlugin && slot <= 1)
    {
        slot == 0 ? stepInstrumentAssignment(delta) : stepInstrumentPadNote(delta);
        return;
    }
    if (pad != nullptr && pad->state() == domain::PadSourceKind::midiInstrument && slot <= 3)
    {
        switch (slot)
        {
            case 0:
                stepMidiInstrumentOutput(delta);
                break;
            case 1:
                stepMidiInstrumentRootNote(delta);
                break;
            case 2:
                stepMidiInstrumentAudioInput(delta);
                break;
            default:
                stepMidiInstrumentLatencyCompensation(delta);
                break;
        }
        return;
    }
    if (pad != nullptr && pad->state() != domain::PadSourceKind::audioSample && pad->state() != domain::PadSourceKind::empty)
        return;

    if (slot == 0)
    {
        // Paging works for an empty or missing pad as well, which is why it comes before the
        // sample check. At either end the clamp gives the same page and nothing is redrawn.
        const auto page = std::clamp(parameterPage + delta, 1, parameterPageCount(pad));
        if (page != parameterPage)
        {
            parameterPage = page;
            // The layout is run by hand because the editor's size has not changed, and the slots
            // shown differ from page to page.
            resized();
            refresh();
        }
        return;
    }
    // On compact page 1 the table still names LOOP, ADSR and MUTE in slots 4 to 6, so without this
    // check a step of a hidden slot would take effect.
    if (slot >= 4 && ! expanded)
        return;
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return;
    if (isChopParameterPage())
    {
        if (slot == 1)
            stepChopCreationType(delta);
        else if (slot == 2)
            stepChopDynamicValue(delta);
        return;
    }
    stepSampleParameter(*pad, sampleParameterAt(slot, pad), delta);
}

// Requires a pad with a sample, which stepParameter has checked, and expects it to be the selected
// pad, since the pitch step, the overlay toggles and the character commit work on the selection.
// Two-state parameters flip whatever the sign of delta; ranged ones return without a commit when
// the clamped value is unchanged.
void PadDetailsComponent::stepSampleParameter(const domain::PadTrackModel& pad, const juce::String& name, int delta)
{
    const auto& sample = *pad.audioSampleSource();
    const auto& playback = sample.playback;
    const auto id = pad.id();

    if (name == "TYPE")
    {
        session.setPadTriggerMode(id, playback.triggerMode != domain::SampleTriggerMode::gate
                                          ? domain::SampleTriggerMode::gate
                                          : domain::SampleTriggerMode::oneShot);
    }
    else if (name == "POLY")
    {
        // Edits a copy of the whole voice settings, so that the other fields, such as the channel
        // mode behind PAN, survive the write.
        auto voice = playback.voice;
        const auto poly = isPolyText(voice);
        voice.allocationMode = poly ? domain::VoiceAllocationMode::monophonic : domain::VoiceAllocationMode::polyphonic;
        voice.maxVoices = poly ? 1 : 16;
        session.setPadVoiceSettings(id, voice);
    }
    else if (name == "PITCH")
    {
        session.stepSelectedPadPitch(delta);
    }
    else if (name == "LOOP")
    {
        toggleLoopEditorVisible();
    }
    else if (name == "ADSR")
    {
        toggleAdsrOverlayVisible();
    }
    else if (name == "MUTE")
    {
        const auto group = std::clamp(playback.muteGroup + delta, 0, 32);
        if (group != playback.muteGroup)
            session.setPadMuteGroup(id, group);
    }
    else if (name == "PAN")
    {
        if (sample.metadata.numChannels < 2)
            return;
        const auto position = panPosition(playback.voice.channelMode);
        const auto target = std::clamp(position + delta, 0, 3);
        if (target == position)
            return;
        auto voice = playback.voice;
        voice.channelMode = panMode(target);
        session.setPadVoiceSettings(id, voice);
    }
    else if (name == "REVERSE")
    {
        session.setPadReverse(id, ! playback.reverse);
    }
    else if (name == "CHAR")
    {
        // The clamp is used just to detect a step past either end. From OFF, a delta of -1 gives
        // -1, clamps to 0 and stops; from PALLO, +1 gives 2 and selects TESSIK. An unclamped
        // target is fine below, as anything from 2 up is TESSIK and anything under 1 is clean.
        const auto position = characterPosition(playback.character.activeEngine);
        const auto target = position + delta;
        if (std::clamp(target, 0, 2) == position)
            return;
        auto state = playback.character;
        state.activeEngine = target == 1 ? CharacterEngine::pallo
                             : target >= 2 ? CharacterEngine::tessik
                                           : CharacterEngine::clean;
        commitCharacterEngineState(state);
    }
    else if (name == "RATE")
    {
        auto state = playback.character;
        if (state.activeEngine == CharacterEngine::tessik)
        {
            const auto rate = std::clamp(state.tessik.rate + delta, 30, 200);
            if (rate == state.tessik.rate)
                return;
            state.tessik.rate = rate;
        }
        else if (state.activeEngine == CharacterEngine::pallo)
        {
            const auto position = palloRatePosition(state.palloRateMode);
            // Steps by position, so a stored mode outside the known range starts from 0 and a step
            // up moves it to 1.
            const auto target = std::clamp(position + delta, 0, 3);
            if (target == position)
                return;
            state.palloRateMode = static_cast<domain::PalloRateMode>(target);
        }
        else
        {
            return;
        }
        commitCharacterEngineState(state);
    }
    else if (auto state = playback.character; tessikValue(state.tessik, name) != nullptr)
    {
        if (state.activeEngine != CharacterEngine::tessik)
            return;
        auto* value = tessikValue(state.tessik, name);
        const auto next = std::clamp(*value + delta, 0, 99);
        if (next == *value)
            return;
        *value = next;
        commitCharacterEngineState(state);
    }
}

// --- Overlay toggles and commits ------------------------------------------------------------------------------

void PadDetailsComponent::applyOverlayFlags()
{
    // Pushes the three flags to the waveform together and then rebuilds the row, whose ON and OFF
    // texts read the same flags. The toggles must therefore set the flags before calling this.
    waveform.setAdsrOverlayVisible(adsrOverlayShown);
    waveform.setLoopEditorVisible(loopEditorShown);
    waveform.setStretchTimelineVisible(stretchEditorActive);
    refreshParameterSteppers(session.selectedPadTrack());
}

void PadDetailsComponent::toggleLoopEditorVisible()
{
    loopEditorShown = ! loopEditorShown;
    if (loopEditorShown)
    {
        // The loop, ADSR and stretch views exclude each other, so opening one closes the others
        // and drops an unconfirmed stretch.
        adsrOverlayShown = false;
        stretchEditorActive = false;
        pendingStretchEdit.reset();
        const auto* sample = sampleOf(session.selectedPadTrack());
        if (sample != nullptr)
        {
            const auto& loop = sample->playback.loop;
            const auto& region = sample->playback.region;
            // Opening the loop editor on a fresh sample switches its loop on.
            if (! loop.loopActive && loop.loopStartNormalized == region.startNormalized
                && loop.loopEndNormalized == region.endNormalized && loop.crossfadeSeconds == 0.0)
            {
                auto active = loop;
                active.loopActive = true;
                commitLoopSettings(active);
            }
        }
    }
    applyOverlayFlags();
}

void PadDetailsComponent::toggleAdsrOverlayVisible()
{
    adsrOverlayShown = ! adsrOverlayShown;
    if (adsrOverlayShown)
    {
        loopEditorShown = false;
        stretchEditorActive = false;
        pendingStretchEdit.reset();
    }
    applyOverlayFlags();
}

void PadDetailsComponent::commitLoopSettings(domain::LoopSettings settings)
{
    // Writes the project first, then reads the sample again and hands the engine the loop settings
    // as stored, not the argument. Without an engine the project edit still happens.
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return;
    const auto id = pad->id();
    session.setPadLoopSettings(id, settings);
    const auto* stored = sampleOf(session.selectedPadTrack());
    if (auditionEngine != nullptr && stored != nullptr)
        auditionEngine->updateLoopParameters(id, stored->playback.loop);
}

void PadDetailsComponent::commitCharacterEngineState(domain::CharacterEngineState state)
{
    // Unlike the loop commit, this passes the requested state on to sounding voices, and does so
    // just when the session call returns true.
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return;
    const auto id = pad->id();
    if (session.setPadCharacterEngineState(id, state) && auditionEngine != nullptr)
        auditionEngine->updateCharacterEngineState(id, state);
}

} // namespace nolk::ui
