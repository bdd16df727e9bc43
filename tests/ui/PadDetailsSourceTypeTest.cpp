// Switching a pad between sample, instrument plug-in and MIDI instrument, the instrument and
// MIDI pages, and the instrument panel.
#include "domain/PadTrackModel.h"
#include "tests/ui/PadEditorSessionFixture.h"

namespace
{
using nolk::domain::PadSourceKind;
using nolk::ui::PadDetailsComponent;

// Follows a pad through its source kinds: steppers choose a plug-in instance, MIDI output, audio
// input, note and latency, a menu changes the kind, and a panel opens the instrument. Sources are
// stored through the session, and the tests check both what the editor displays and what the
// session then holds. For steps that must change nothing, markClean() comes first and the model
// generation is read after it, since replacing the project may move that number. plugin() builds
// states whose shared instance id tells whether two pads play the same instance.
nolk::domain::ExternalPluginInsertState plugin(const std::string& name, const std::string& sharedId, int note = 60)
{
    nolk::domain::ExternalPluginInsertState state;
    state.name = name;
    state.formatName = "VST3";
    state.identifier = "id-" + name;
    state.sharedInstanceId = sharedId;
    state.padNoteMidi = note;
    return state;
}

class PadDetailsSourceTypeTest : public nolk::test::PadEditorSessionFixture
{
protected:
    void giveInstrument(const nolk::domain::PadTrackId& id, nolk::domain::ExternalPluginInsertState state)
    {
        ASSERT_TRUE(session.setPadSource(id, nolk::domain::PadSource::instrumentPluginSource(std::move(state))));
    }

    void giveMidi(const nolk::domain::PadTrackId& id, nolk::domain::MidiInstrumentSource settings = {})
    {
        ASSERT_TRUE(session.setPadSource(id, nolk::domain::PadSource::midiInstrumentSource(std::move(settings))));
    }

    // The pad must exist and hold MIDI settings, as both pointers are dereferenced unchecked. Call
    // it again after each change instead of keeping the reference, because the session may replace
    // the source behind it.
    const nolk::domain::MidiInstrumentSource& midi(const nolk::domain::PadTrackId& id)
    {
        return *session.findPadTrack(id)->midiInstrumentSource();
    }

    // Stores the project as it is as saved, so that the dirty flag means "changed since".
    void markClean()
    {
        // The selection is remembered because replacing the project may drop it, and the steppers
        // act on the selected pad. With nothing selected, pad1 is used.
        const auto selected = session.selectedPadTrack() != nullptr ? session.selectedPadTrack()->id() : pad1;
        session.replaceProject(session.getProject(), {}, false);
        // Selecting a pad must not count as a change, which the next assertion confirms.
        ASSERT_TRUE(session.selectPadTrack(selected));
        ASSERT_FALSE(session.isDirty());
    }
};

TEST_F(PadDetailsSourceTypeTest, TheInstrumentListHoldsEachInstanceOnceAndStopsAtItsEnds)
{
    // Two pads share one instance, a third plays another: none, first, second.
    giveInstrument(pad1, plugin("First", "shared-1", 50));
    // Same shared id as pad1 but another note: the instance is listed once, while each pad keeps
    // its own note.
    giveInstrument(pad2, plugin("First", "shared-1", 70));
    giveInstrument(pad3, plugin("Second", "shared-2"));
    ASSERT_TRUE(session.selectPadTrack(pad2));
    build(true);
    EXPECT_EQ(label(0) + "|" + value(0), "INSTRUMENT|First");
    // Note 60 is shown as C3, so 70, ten semitones higher, reads A#3.
    EXPECT_EQ(label(1) + "|" + value(1), "PAD NOTE|A#3");
    EXPECT_FALSE(editor->stepper(2).isVisible());

    step(0, 1);
    EXPECT_EQ(value(0), "Second");
    // The step copies the plug-in's identity from pad3, whose note is 60, but leaves this pad's 70
    // in place.
    EXPECT_EQ(session.findPadTrack(pad2)->instrumentPluginSource()->identifier, "id-Second");
    EXPECT_EQ(session.findPadTrack(pad2)->instrumentPluginSource()->padNoteMidi, 70) << "the pad keeps its note";
    // Past the end: nothing is stored, so nothing is marked changed.
    markClean();
    const auto generation = session.getModelGeneration();
    ASSERT_EQ(value(0), "Second");
    ASSERT_FALSE(session.isDirty());
    // Called directly, past the stepper, so that the method itself has to stop at the end of the
    // list.
    editor->stepInstrumentAssignment(1);
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getModelGeneration(), generation);

    step(0, -1);
    EXPECT_EQ(value(0), "First");
    // Stepping back joins the instance pad1 still plays, recognised by its shared id.
    EXPECT_EQ(session.findPadTrack(pad2)->instrumentPluginSource()->sharedInstanceId, "shared-1");
    step(0, -1);
    EXPECT_EQ(value(0), "EMPTY");
    EXPECT_EQ(session.findPadTrack(pad2)->state(), PadSourceKind::instrumentPlugin);
    // EMPTY keeps the pad's kind but drops the plug-in state. The note 70 was stored in that
    // state, so the slot falls back to C3.
    EXPECT_EQ(session.findPadTrack(pad2)->instrumentPluginSource(), nullptr);
    EXPECT_EQ(value(1), "C3");
    EXPECT_FALSE(editor->stepper(0).canStep(-1));
    markClean();
    editor->stepInstrumentAssignment(-1);
    EXPECT_FALSE(session.isDirty());

    // The pad note stops at 36 and 96.
    ASSERT_TRUE(session.selectPadTrack(pad1));
    for (const auto& [delta, note] : { std::pair { -100, 36 }, std::pair { 100, 96 } })
    {
        // The rounds build on each other: 50 - 100 is held at 36, then 36 + 100 = 136 is held at
        // 96. At each limit the arrow leading further out is off.
        editor->stepInstrumentPadNote(delta);
        EXPECT_EQ(session.findPadTrack(pad1)->instrumentPluginSource()->padNoteMidi, note);
        EXPECT_FALSE(editor->stepper(1).canStep(note == 36 ? -1 : 1));
    }
}

TEST_F(PadDetailsSourceTypeTest, MidiPagesStepThroughTheOfferedDevices)
{
    nolk::domain::MidiInstrumentSource settings;
    settings.midiOutputIdentifier = "dev-b";
    settings.midiOutputName = "B";
    giveMidi(pad1, settings);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(true);

    // No providers: NONE only, and up is off.
    EXPECT_EQ(label(0) + "|" + value(0), "MIDI OUT|B");
    // The stored output keeps its name on display although no provider offers it, but there is
    // nothing to step up to.
    EXPECT_FALSE(details.stepper(0).canStep(1));
    EXPECT_EQ(label(2) + "|" + value(2), "AUDIO IN|NONE");
    EXPECT_FALSE(details.stepper(2).canStep(1));

    std::vector<PadDetailsComponent::MidiOutputChoice> outputs { { "dev-a", "A" }, { "dev-b", "B" } };
    std::vector<PadDetailsComponent::AudioInputChoice> inputs { { 0, "IN 1/2" }, { 2, "IN 3/4" } };
    details.setMidiInstrumentChoiceProviders([&] { return outputs; }, [&] { return inputs; });
    // The choices run NONE, A, B. From B, one step down gives A and the next gives NONE, where the
    // down arrow goes off.
    step(0, -1);
    EXPECT_EQ(midi(pad1).midiOutputIdentifier, "dev-a");
    EXPECT_EQ(value(0), "A");
    step(0, -1);
    EXPECT_FALSE(midi(pad1).hasMidiOutput());
    EXPECT_EQ(value(0), "NONE");
    EXPECT_FALSE(details.stepper(0).canStep(-1));

    // A stored output that is not offered stays on a step down; a step up selects the first.
    settings.midiOutputIdentifier = "gone";
    settings.midiOutputName = "";
    giveMidi(pad1, settings);
    // With no stored name, the identifier is displayed instead.
    EXPECT_EQ(value(0), "gone");
    step(0, -1);
    EXPECT_EQ(midi(pad1).midiOutputIdentifier, "gone");
    step(0, 1);
    EXPECT_EQ(midi(pad1).midiOutputIdentifier, "dev-a");

    // giveMidi() replaced the whole settings above, so the audio input starts from its default,
    // NONE.
    step(2, 1);
    EXPECT_EQ(midi(pad1).audioInputFirstChannel, 0);
    EXPECT_EQ(value(2), "IN 1/2");
    step(2, 1);
    EXPECT_EQ(midi(pad1).audioInputFirstChannel, 2);
    // Two down from the second input passes the first and lands on NONE. Channel 0 is a real
    // input, so having none is asked through hasAudioInput() instead of by comparing with 0.
    step(2, -2);
    EXPECT_FALSE(midi(pad1).hasAudioInput());

    // Root note stops at 36 and 96.
    details.stepMidiInstrumentRootNote(-100);
    EXPECT_EQ(midi(pad1).rootNoteMidi, 36);
    EXPECT_EQ(value(1), "C1");
    details.stepMidiInstrumentRootNote(100);
    EXPECT_EQ(midi(pad1).rootNoteMidi, 96);

    // Typed latency: "250" stores 100, "" 0.
    EXPECT_EQ(label(3) + "|" + value(3), "LATENCY|0 ms");
    auto& latency = details.stepper(3);
    // The entries run in order on the same pad; 42 comes last and is what the display check after
    // the loop expects.
    for (const auto& [typed, stored] : { std::pair { "250", 100 }, std::pair { "", 0 }, std::pair { "42", 42 } })
    {
        latency.beginTextEdit();
        auto* text = dynamic_cast<juce::TextEditor*>(latency.getChildComponent(latency.getNumChildComponents() - 1));
        // The cast above yields null if the last child is not a text editor. Searching the
        // children finds it wherever it sits.
        for (auto* child : latency.getChildren())
            if (auto* found = dynamic_cast<juce::TextEditor*>(child))
                text = found;
        ASSERT_NE(text, nullptr);
        text->setText(typed, juce::dontSendNotification);
        // true commits the typed text; the value is limited when it is stored, not while it is
        // typed.
        latency.finishTextEdit(true);
        EXPECT_EQ(midi(pad1).latencyCompensationMs, stored) << typed;
    }
    EXPECT_EQ(value(3), "42 ms");

    // Without settings: "0 ms", arrows off, not editable.
    // (A loaded project can hold such a pad; the session's setters always add default settings.)
    auto project = session.getProject();
    nolk::domain::PadSource bare;
    bare.kind = PadSourceKind::midiInstrument;
    // Index 1 of the first group is pad2's place. The project is a copy, so the session sees the
    // bare pad only once it is replaced.
    project.groups()[0].padTracks()[1] = nolk::domain::PadTrackModel(pad2, 1, "bare", bare, {});
    session.replaceProject(project, {}, false);
    ASSERT_TRUE(session.selectPadTrack(pad2));
    ASSERT_EQ(session.selectedPadTrack()->state(), PadSourceKind::midiInstrument);
    // Confirms that loading added no default settings; otherwise the checks below would test an
    // ordinary MIDI pad.
    ASSERT_EQ(session.selectedPadTrack()->midiInstrumentSource(), nullptr);
    EXPECT_EQ(value(3), "0 ms");
    EXPECT_FALSE(latency.canStep(1) || latency.canStep(-1));
    latency.beginTextEdit();
    // A text editor from the earlier entries may remain as a hidden child, so visibility is
    // checked, not absence.
    for (auto* child : latency.getChildren())
        if (auto* found = dynamic_cast<juce::TextEditor*>(child))
        {
            EXPECT_FALSE(found->isVisible()) << "no typed entry without settings";
        }
}

TEST_F(PadDetailsSourceTypeTest, TheSourceTypeMenuSwitchesKinds)
{
    giveSample(pad1);
    auto& details = build(true);

    const auto rows = PadDetailsComponent::sourceTypeMenuItems(session.selectedPadTrack());
    ASSERT_EQ(rows.size(), 3u);
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add(juce::String(row.id) + " " + row.text + (row.ticked ? " *" : ""));
    // The asterisk marks the ticked row, which is the pad's present kind.
    EXPECT_EQ(texts.joinIntoString("|"), "101 Audio Sample *|102 VST Instrument|103 Midi Instrument");
    // Without a pad there is no present kind, so the first row is not ticked.
    EXPECT_TRUE(PadDetailsComponent::sourceTypeMenuItems(nullptr)[0].ticked == false);

    // Through the menu itself: a right-click on the source kind, then "VST Instrument".
    ASSERT_TRUE(pumpUntil([&] {
        // The label's area is known only once the component has painted. The snapshot forces a
        // paint, and the loop repeats it until there is something to click.
        details.createComponentSnapshot(details.getLocalBounds());
        return ! details.getSourceLabelArea().isEmpty();
    }));
    input->click(inWindow(details, details.getSourceLabelArea().getCentre()), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(menuRows().joinIntoString("|"), "Audio Sample|VST Instrument|Midi Instrument");
    chooseMenuRow(1);
    const auto* pad = session.findPadTrack(pad1);
    EXPECT_EQ(pad->state(), PadSourceKind::instrumentPlugin);
    EXPECT_FALSE(pad->source().instrumentPlugin.has_value()) << "the domain keeps no empty plug-in state";
    EXPECT_EQ(value(1), "C3");
    EXPECT_EQ(details.getInstrumentPanel().getNameText(), "NO INSTRUMENT");
    EXPECT_EQ(details.getInstrumentPanel().getDetailText(), "CLICK TO OPEN INSTRUMENT BROWSER");
    EXPECT_TRUE(details.getInstrumentPanel().isVisible());

    details.setSelectedPadSourceType(PadSourceKind::audioSample);
    // Leaving the instrument kind gives an empty pad; the sample it held at the start does not
    // come back.
    EXPECT_EQ(session.findPadTrack(pad1)->state(), PadSourceKind::empty);

    // Audio Sample on an empty pad, and the kind a pad already has, change nothing.
    markClean();
    auto generation = session.getModelGeneration();
    details.setSelectedPadSourceType(PadSourceKind::audioSample);
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getModelGeneration(), generation);

    // Values are set explicitly so that replacing the settings with fresh ones would show up in
    // the comparison below.
    nolk::domain::MidiInstrumentSource settings;
    settings.rootNoteMidi = 48;
    settings.latencyCompensationMs = 12;
    giveMidi(pad1, settings);
    markClean();
    generation = session.getModelGeneration();
    details.setSelectedPadSourceType(PadSourceKind::midiInstrument);
    EXPECT_EQ(midi(pad1), settings);
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getModelGeneration(), generation);
    EXPECT_EQ(details.getInstrumentPanel().getNameText(), "NO MIDI OUT");
}

TEST_F(PadDetailsSourceTypeTest, TheInstrumentPanelNamesAndOpensTheInstrument)
{
    nolk::ui::ThemeSettings panelTheme;
    PadDetailsComponent::InstrumentPanel panel(panelTheme);
    // A name of spaces counts as blank and gets the placeholder, while a real name is trimmed
    // before it goes into the title.
    panel.setInstrumentName("  ", "");
    EXPECT_EQ(panel.getNameText(), "INSTRUMENT");
    EXPECT_EQ(panel.getDetailText(), "CLICK TO OPEN PLUGIN");
    EXPECT_EQ(panel.getTitle(), "Edit instrument");
    panel.setInstrumentName(" Keys ", "x");
    EXPECT_EQ(panel.getTitle(), "Edit Keys");
    panel.setInstrumentName("", "");
    EXPECT_EQ(panel.getTitle(), "Edit INSTRUMENT");

    giveInstrument(pad1, plugin("Keys", ""));
    giveMidi(pad2);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(true);
    juce::StringArray opened;
    // Records the pad id of each request, so the test sees which pad was opened as well as how
    // often.
    details.onOpenInstrumentRequested = [&](nolk::domain::PadTrackId id) { opened.add(id.value()); };
    EXPECT_EQ(details.getInstrumentPanel().getNameText(), "Keys");
    auto& shown = details.getInstrumentPanel();
    input->click(inWindow(shown, shown.getLocalBounds().getCentre()));
    EXPECT_EQ(opened, juce::StringArray(juce::String(pad1.value())));

    // The same panel object now serves the MIDI pad. The count staying at 1 shows that the second
    // click sent no request.
    ASSERT_TRUE(session.selectPadTrack(pad2));
    input->click(inWindow(shown, shown.getLocalBounds().getCentre()));
    EXPECT_EQ(opened.size(), 1) << "a MIDI pad's panel opens nothing";
}

} // namespace
