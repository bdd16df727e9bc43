// Switching the selected pad between sample, instrument plug-in and external MIDI instrument,
// and the steps of the instrument and MIDI pages.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsParameterText.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
// Menu ids are this base plus the numeric value of the PadSourceKind. The menus subtract it and
// cast, so audioSample, instrumentPlugin and midiInstrument must keep the values 1, 2 and 3, or a
// row would choose another kind than the one it ticks.
constexpr int sourceItemBase = 100;

DropdownPlacementOptions sourceMenuPlacement()
{
    DropdownPlacementOptions options;
    options.verticalPlacement = DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = DropdownPlacementOptions::rightEdgesAligned;
    options.minWidth = 150;
    options.maxWidth = 280;
    options.gap = 6;
    options.cornerRadius = 6.0f;
    options.density = DropdownMenuDensity::regular;
    return options;
}

// A new instrument pad starts at note 60, inside the 36 to 96 range that stepInstrumentPadNote
// allows.
domain::ExternalPluginInsertState emptyInstrument()
{
    domain::ExternalPluginInsertState state;
    state.padNoteMidi = 60;
    return state;
}

// Positions 0 (none) to the number of choices; the last choice that matches wins.
template <typename Choices, typename Matches>
int choicePosition(const Choices& choices, Matches matches)
{
    // Staying at 0 covers both an empty list and a stored choice that isn't in it. With three
    // choices and a match at index 1, the position is 2, so callers subtract 1 to index the list
    // again.
    int position = 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (matches(choices[i]))
            position = static_cast<int>(i) + 1;
    return position;
}
} // namespace

std::vector<DropdownMenuItem> PadDetailsComponent::sourceTypeMenuItems(const domain::PadTrackModel* pad)
{
    // With no pad selected the kind counts as empty, which matches none of the three rows, so
    // nothing is ticked.
    const auto kind = pad != nullptr ? pad->state() : domain::PadSourceKind::empty;
    const auto item = [kind](int id, const char* text, domain::PadSourceKind itemKind) {
        DropdownMenuItem row;
        row.id = id;
        row.text = text;
        row.ticked = kind == itemKind;
        row.swatchColour = juce::Colours::transparentBlack;
        return row;
    };
    return { item(101, "Audio Sample", domain::PadSourceKind::audioSample),
             item(102, "VST Instrument", domain::PadSourceKind::instrumentPlugin),
             item(103, "Midi Instrument", domain::PadSourceKind::midiInstrument) };
}

// Opens the menu at a point inside the editor; the overload below hangs the same menu on a
// component. Both accept only ids 101 to 103 and act on the pad selected when the item is chosen.
void PadDetailsComponent::showSourceTypeMenu(juce::Point<int> position)
{
    if (optionsMenuOverlay == nullptr)
        return;
    juce::Component::SafePointer<PadDetailsComponent> self(this);
    optionsMenuOverlay->showMenuAt(
        *this, position, sourceTypeMenuItems(session.selectedPadTrack()),
        [self](int id) {
            if (self != nullptr && id > sourceItemBase && id <= sourceItemBase + 3)
                self->setSelectedPadSourceType(static_cast<domain::PadSourceKind>(id - sourceItemBase));
        },
        sourceMenuPlacement());
}

void PadDetailsComponent::showSourceTypeMenu(juce::Component& anchor)
{
    if (optionsMenuOverlay == nullptr)
        return;
    juce::Component::SafePointer<PadDetailsComponent> self(this);
    optionsMenuOverlay->showMenu(
        anchor, sourceTypeMenuItems(session.selectedPadTrack()),
        [self](int id) {
            if (self != nullptr && id > sourceItemBase && id <= sourceItemBase + 3)
                self->setSelectedPadSourceType(static_cast<domain::PadSourceKind>(id - sourceItemBase));
        },
        sourceMenuPlacement());
}

// Changing the kind replaces the whole source; nothing of the old one is carried over to the new.
void PadDetailsComponent::setSelectedPadSourceType(domain::PadSourceKind kind)
{
    const auto* pad = session.selectedPadTrack();
    // Choosing the kind the pad already has, or emptying an empty pad, changes nothing.
    if (pad == nullptr || pad->state() == kind)
        return;
    const auto id = pad->id();
    switch (kind)
    {
        // No sample is chosen here. The pad is only cleared, and a pad that is already empty needs
        // no call to the session.
        case domain::PadSourceKind::audioSample:
            if (pad->state() != domain::PadSourceKind::empty)
                session.clearPadSource(id);
            break;
        case domain::PadSourceKind::instrumentPlugin:
            session.setPadSource(id, domain::PadSource::instrumentPluginSource(emptyInstrument()));
            break;
        case domain::PadSourceKind::midiInstrument:
            session.setPadSource(id, domain::PadSource::midiInstrumentSource(domain::MidiInstrumentSource {}));
            break;
        default:
            break;
    }
}

// Steps through the instruments used anywhere in the project, so a pad can join an instance that
// another pad already has. The list is rebuilt on each step and holds copies, so it doesn't depend
// on the pads while the session is being changed.
void PadDetailsComponent::stepInstrumentAssignment(int delta)
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || pad->state() != domain::PadSourceKind::instrumentPlugin)
        return;

    // Entry 0 is "no plug-in"; then each instance of the project once, in order of first appearance.
    std::vector<domain::ExternalPluginInsertState> choices;
    for (const auto& group : session.getProject().groups())
        for (const auto& other : group.padTracks())
            if (const auto* state = other.instrumentPluginSource())
            {
                // Pads sharing an instance have the same key, so only the first of them adds an
                // entry. Without this test, an instance used by four pads would need four steps to
                // pass.
                const auto key = padeditor::instrumentInstanceKey(*state);
                if (std::none_of(choices.begin(), choices.end(),
                                 [&key](const auto& seen) { return padeditor::instrumentInstanceKey(seen) == key; }))
                    choices.push_back(*state);
            }

    const auto* own = pad->instrumentPluginSource();
    const auto current = own == nullptr ? 0 : choicePosition(choices, [key = padeditor::instrumentInstanceKey(*own)](
                                                                          const auto& choice) {
        return padeditor::instrumentInstanceKey(choice) == key;
    });
    // With two instances the positions are 0 to 2. From 2, a delta of 1 gives 3, which is clamped
    // back to 2 and changes nothing.
    const auto target = std::clamp(current + delta, 0, static_cast<int>(choices.size()));
    // A step past either end would store the same instrument again and mark the project changed.
    if (target == current)
        return;
    // Going back to entry 0 stores a fresh state, so the pad note returns to 60 as well.
    if (target == 0)
    {
        session.setPadSource(pad->id(), domain::PadSource::instrumentPluginSource(emptyInstrument()));
        return;
    }
    // The whole state is taken over so that the pad gets the chosen instance, but the note belongs
    // to the pad: without the next line it would jump to that of the pad the entry came from.
    auto copy = choices[static_cast<std::size_t>(target - 1)];
    copy.padNoteMidi = own != nullptr ? own->padNoteMidi : 60;
    session.setPadInstrumentPluginState(pad->id(), copy);
}

void PadDetailsComponent::stepInstrumentPadNote(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* plugin = pad != nullptr ? pad->instrumentPluginSource() : nullptr;
    if (plugin == nullptr)
        return;
    // A note of 90 with a delta of 12 gives 102 and stops at 96. The step is dropped if the
    // clamped note is the one already stored.
    const auto note = std::clamp(plugin->padNoteMidi + delta, 36, 96);
    if (note == plugin->padNoteMidi)
        return;
    auto copy = *plugin;
    copy.padNoteMidi = note;
    session.setPadInstrumentPluginState(pad->id(), copy);
}

void PadDetailsComponent::stepMidiInstrumentOutput(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* settings = pad != nullptr ? pad->midiInstrumentSource() : nullptr;
    if (settings == nullptr)
        return;
    // The devices are asked for at each step, so the list is current. Without a callback it is
    // empty and the only position is 0.
    const auto outputs = midiOutputChoices ? midiOutputChoices() : std::vector<MidiOutputChoice> {};
    // A stored output that is no longer in the list counts as position 0. A step down then leaves
    // the stored setting alone, while a step up takes the first output.
    const auto current = choicePosition(outputs, [settings](const MidiOutputChoice& choice) {
        return choice.identifier.toStdString() == settings->midiOutputIdentifier;
    });
    const auto target = std::clamp(current + delta, 0, static_cast<int>(outputs.size()));
    if (target == current)
        return;
    auto next = *settings;
    // Identifier and name must change together: the identifier finds the current choice, while the
    // name is what refreshInstrumentPanelText shows.
    next.midiOutputIdentifier = target == 0 ? std::string() : outputs[static_cast<std::size_t>(target - 1)].identifier.toStdString();
    next.midiOutputName = target == 0 ? std::string() : outputs[static_cast<std::size_t>(target - 1)].name.toStdString();
    session.setPadMidiInstrumentState(pad->id(), next);
}

void PadDetailsComponent::stepMidiInstrumentRootNote(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* settings = pad != nullptr ? pad->midiInstrumentSource() : nullptr;
    if (settings == nullptr)
        return;
    // The root note has the same limits as the pad note of a plug-in: 40 with a delta of -12 gives
    // 28 and stops at 36.
    const auto note = std::clamp(settings->rootNoteMidi + delta, 36, 96);
    if (note == settings->rootNoteMidi)
        return;
    auto next = *settings;
    next.rootNoteMidi = note;
    session.setPadMidiInstrumentState(pad->id(), next);
}

void PadDetailsComponent::stepMidiInstrumentAudioInput(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* settings = pad != nullptr ? pad->midiInstrumentSource() : nullptr;
    if (settings == nullptr)
        return;
    const auto inputs = audioInputChoices ? audioInputChoices() : std::vector<AudioInputChoice> {};
    const auto current = choicePosition(inputs, [settings](const AudioInputChoice& choice) {
        return choice.firstChannel == settings->audioInputFirstChannel;
    });
    const auto target = std::clamp(current + delta, 0, static_cast<int>(inputs.size()));
    if (target == current)
        return;
    auto next = *settings;
    // Inputs are told apart by their first channel, and -1 stands for no input. Position 0
    // therefore writes -1 and clears the name with it.
    next.audioInputFirstChannel = target == 0 ? -1 : inputs[static_cast<std::size_t>(target - 1)].firstChannel;
    next.audioInputName = target == 0 ? std::string() : inputs[static_cast<std::size_t>(target - 1)].name.toStdString();
    session.setPadMidiInstrumentState(pad->id(), next);
}

void PadDetailsComponent::stepMidiInstrumentLatencyCompensation(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* settings = pad != nullptr ? pad->midiInstrumentSource() : nullptr;
    if (settings != nullptr)
        setMidiInstrumentLatencyCompensation(settings->latencyCompensationMs + delta);
}

// The stepper, typed text and RESET all come through here, so the limits are kept in one place.
// From 98 ms a step of 5 gives 103 and is stored as 100; a typed -5 becomes 0. An unchanged value
// is not sent to the session.
void PadDetailsComponent::setMidiInstrumentLatencyCompensation(int milliseconds)
{
    const auto* pad = session.selectedPadTrack();
    const auto* settings = pad != nullptr ? pad->midiInstrumentSource() : nullptr;
    if (settings == nullptr)
        return;
    const auto value = std::clamp(milliseconds, 0, 100);
    if (value == settings->latencyCompensationMs)
        return;
    auto next = *settings;
    next.latencyCompensationMs = value;
    session.setPadMidiInstrumentState(pad->id(), next);
}

// Only writes text, for the two instrument kinds; a pad of another kind leaves the panel as it
// was.
void PadDetailsComponent::refreshInstrumentPanelText(const domain::PadTrackModel* pad)
{
    if (pad == nullptr)
        return;
    if (pad->state() == domain::PadSourceKind::instrumentPlugin)
    {
        if (const auto* plugin = pad->instrumentPluginSource())
            instrumentPanel->setInstrumentName(padeditor::externalPluginDisplayName(*plugin), "CLICK TO OPEN PLUGIN");
        else
            instrumentPanel->setInstrumentName("NO INSTRUMENT", "CLICK TO OPEN INSTRUMENT BROWSER");
    }
    else if (const auto* settings = pad->midiInstrumentSource())
    {
        // The name is trimmed before the test, so one made up of spaces also shows as "NO MIDI
        // OUT".
        const auto name = juce::String(settings->midiOutputName).trim();
        instrumentPanel->setInstrumentName(name.isNotEmpty() ? name : juce::String("NO MIDI OUT"),
                                           "CLICK TO OPEN PLUGIN");
    }
}

} // namespace nolk::ui
