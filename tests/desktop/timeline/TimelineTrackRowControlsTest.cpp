// A track row's controls through real pointer events: the cells' geometry, the input menus,
// record arm with its switch to song playback, MUTE and SOLO steps, and the row height drags.
#include "tests/desktop/timeline/TimelineTrackListFixture.h"

#include <gmock/gmock.h>

namespace
{
using namespace nolk;
using nolk::desktop::TimelineRowType;
using Button = nolk::desktop::TimelineTrackArea::TrackMixButton;
using ::testing::ElementsAre;

// Each test starts with one audio track named Bass, which is why step texts below read "AUDIO
// TRACK BASS".
class TimelineTrackRowControlsTest : public nolk::test::TimelineTrackListFixture
{
protected:
    void SetUp() override
    {
        TimelineTrackListFixture::SetUp();
        addAudioTracks(1, -1);
        session.renameAudioTrack(audioTracks[0], "Bass");
        area->rebuildRows();
        // Cleared last, so that the tests below see the steps of their own clicks and not those of
        // adding and renaming the track.
        projectLog.clear();
    }

    // Looked up again on every call, because a test that adds an instrument track and rebuilds the
    // rows may move the audio row.
    std::size_t audioRow() const { return rowIndexOf(TimelineRowType::audioTrack); }
    // Halving happens on integers before the conversion: a cell at (90, 100) of 46 by 21 is
    // clicked at (113, 110).
    juce::Point<float> centreOf(juce::Rectangle<int> r) const { return r.getCentre().toFloat(); }
};

TEST_F(TimelineTrackRowControlsTest, CellsOfA44PixelRowInA220PixelList)
{
    // The cell positions below hold for this list width, so another width stops the test here
    // instead of failing on each rectangle.
    ASSERT_EQ(area->getTrackListWidth(), 220);
    const juce::Rectangle<int> row(0, 100, 220, 44);
    // The four cells form a two by two grid with gaps of 2 pixels. Across, 90 + 46 + 2 = 138;
    // down, 21 + 2 + 21 = 44, so the lower cells start at 123 and end exactly at the row's bottom.
    EXPECT_EQ(area->trackInputCellBounds(row), juce::Rectangle<int>(90, 100, 46, 21));
    EXPECT_EQ(area->trackArmCellBounds(row), juce::Rectangle<int>(138, 100, 46, 21));
    const auto& audio = area->getRows()[audioRow()];
    EXPECT_EQ(area->trackMixButtonBounds(row, audio, Button::mute), juce::Rectangle<int>(90, 123, 46, 21));
    EXPECT_EQ(area->trackMixButtonBounds(row, audio, Button::solo), juce::Rectangle<int>(138, 123, 46, 21));
}

TEST_F(TimelineTrackRowControlsTest, TheInputMenuTicksTheDefaultListsNothingWithoutInputsAndStoresAChoiceDirectly)
{
    // Without this callback the track area has to keep the choice itself, which the look-up after
    // the choice proves.
    area->onAudioTrackInputSourceChanged = nullptr;
    const auto cell = area->trackInputCellBounds(sidebarRow(audioRow()));

    input->click(centreOf(cell));
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_THAT(menuTexts(), ElementsAre("NO INPUT SOURCES"));
    // The placeholder text is a disabled item, so it cannot be chosen as if it were a source.
    EXPECT_FALSE(overlay.activeMenuComponent()->getChildComponent(0)->isEnabled());
    overlay.closeMenu();

    area->inputSourceChoicesProvider = [] {
        return std::vector<desktop::RecordingInputSourceChoice> { { "device:0", "DEVICE 1/2" },
                                                                  { "device-mono:2", "DEVICE 3M" } };
    };
    // The default differs from the item chosen below, so reading back "device:0" cannot be the
    // default showing through.
    area->defaultInputSourceIdProvider = [] { return juce::String("device-mono:2"); };
    input->click(centreOf(cell));
    auto* menu = dynamic_cast<ui::DropdownMenuComponent*>(overlay.activeMenuComponent());
    ASSERT_NE(menu, nullptr);
    EXPECT_THAT(menuTexts(), ElementsAre("DEVICE 1/2", "DEVICE 3M"));
    // Items are chosen counting from 1, while getChildComponent counts from 0; item 1 is "DEVICE
    // 1/2".
    ASSERT_TRUE(chooseItem(1));
    EXPECT_EQ(area->audioTrackInputSourceId(audioTracks[0]), "device:0") << "stored without an owner's callback";
    // Choosing an input is not a project change and leaves no undo step.
    EXPECT_TRUE(projectLog.empty());

    // Adding 99 gives a track id for which nothing was stored, and with the default provider gone
    // the look-up has to use its last fallback.
    area->defaultInputSourceIdProvider = nullptr;
    EXPECT_EQ(area->audioTrackInputSourceId(audioTracks[0] + 99), "device:0") << "no choice and no default";
}

// The provider may open the audio device to read its channel names; the track list repaints with
// every playhead frame, and once opened a JACK client per frame.
TEST_F(TimelineTrackRowControlsTest, PaintsShowTheInputsLastAskedForAndOnlyARefreshOrTheMenuAsksAgain)
{
    // Counts the provider's calls; the paints below must leave it unchanged.
    int asks = 0;
    area->inputSourceChoicesProvider = [&] {
        ++asks;
        return std::vector<desktop::RecordingInputSourceChoice> { { "device:0", "DEVICE 1/2" } };
    };
    area->refreshInputSourceChoices();
    ASSERT_EQ(asks, 1);
    // A snapshot paints the whole area at once, so five of them stand for five playhead frames
    // without a message loop.
    for (int frame = 0; frame < 5; ++frame)
        area->createComponentSnapshot(area->getLocalBounds());
    EXPECT_EQ(asks, 1) << "a paint asked for the inputs";

    input->click(centreOf(area->trackInputCellBounds(sidebarRow(audioRow()))));
    EXPECT_EQ(asks, 2) << "the menu shows the inputs as they are now";
    EXPECT_THAT(menuTexts(), ElementsAre("DEVICE 1/2"));
}

TEST_F(TimelineTrackRowControlsTest, TheMidiInputMenuWithoutDevicesAndTheInstrumentChooserOpensTheCurrentOnesEditor)
{
    std::uint64_t instrument = 0;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, instrument));
    // The new track has no row to click until the rows are rebuilt.
    area->rebuildRows();
    const auto row = sidebarRow(rowIndexOf(TimelineRowType::instrumentTrack));
    // The right button on the arm cell opens the MIDI input menu; a plain click on the same cell
    // arms the track, as the arming test shows.
    input->click(centreOf(area->trackArmCellBounds(row)), juce::ModifierKeys::rightButtonModifier);
    EXPECT_THAT(menuTexts(), ElementsAre("ALL MIDI + KEYBOARD", "INTERNAL KEYBOARD", "NO MIDI DEVICES"));
    EXPECT_FALSE(overlay.activeMenuComponent()->getChildComponent(2)->isEnabled());
    std::vector<juce::String> chosen;
    area->onInstrumentTrackMidiInputChanged = [&](std::uint64_t, const juce::String& id) { chosen.push_back(id); };
    ASSERT_TRUE(chooseItem(2));
    // The callback receives the id of the input, not the text that the menu shows.
    EXPECT_THAT(chosen, ElementsAre("__internal_keyboard"));

    // The chooser: no plug-in on the track, so every loaded one is assigned, none opens.
    std::vector<std::string> calls;
    area->instrumentPluginChoicesProvider = [] {
        return std::vector<desktop::TimelineInputChoice> { { "synth-1", "Synth" } };
    };
    area->onAssignSharedInstrument = [&](std::uint64_t, const juce::String& key) {
        calls.push_back("assign " + key.toStdString());
    };
    // Both callbacks write to one list, so an editor opened besides the assignment would show up
    // as an extra entry.
    area->onOpenInstrumentTrackEditor = [&](std::uint64_t) { calls.push_back("open"); };
    input->click(centreOf(area->trackInputCellBounds(row)));
    EXPECT_THAT(menuTexts(), ElementsAre("ADD INSTRUMENT", "SYNTH"));
    // Item 1 is "ADD INSTRUMENT", so the first loaded plug-in is item 2. The menu shows its name
    // in capitals, but the callback gets its key.
    ASSERT_TRUE(chooseItem(2));
    EXPECT_THAT(calls, ElementsAre("assign synth-1"));
}

TEST_F(TimelineTrackRowControlsTest, ArmingSwitchesToSongAsOneStepAndAudioAndInstrumentArmsExcludeEachOther)
{
    // Playback starts on the pattern so that arming has a switch to make; with the song already
    // active there would be no step to see.
    session.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    ASSERT_TRUE(session.getActivePlaybackTarget().isPattern());
    std::uint64_t instrument = 0;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, instrument));
    area->rebuildRows();
    // Drops what the setup above logged, since the next check expects exactly one step.
    projectLog.clear();

    input->click(centreOf(area->trackArmCellBounds(sidebarRow(audioRow()))));
    EXPECT_THAT(finishedSteps(), ElementsAre("Change playback target to SONG for AUDIO TRACK BASS record arm"));
    EXPECT_TRUE(session.getActivePlaybackTarget().isSong());
    EXPECT_EQ(area->getArmedAudioTrackIds().count(audioTracks[0]), 1u);

    projectLog.clear();
    input->click(centreOf(area->trackArmCellBounds(sidebarRow(rowIndexOf(TimelineRowType::instrumentTrack)))));
    EXPECT_TRUE(projectLog.empty()) << "the song already plays";
    EXPECT_EQ(area->getArmedInstrumentTrackId(), instrument);
    // Arming the instrument track has disarmed the audio track; the click after this checks the
    // opposite direction, where id 0 means that no instrument track is armed.
    EXPECT_TRUE(area->getArmedAudioTrackIds().empty());

    input->click(centreOf(area->trackArmCellBounds(sidebarRow(audioRow()))));
    EXPECT_EQ(area->getArmedInstrumentTrackId(), 0u);
    EXPECT_EQ(area->getArmedAudioTrackIds().count(audioTracks[0]), 1u);
}

TEST_F(TimelineTrackRowControlsTest, MuteAndSoloAreStepsNamedByTheirNewValue)
{
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    const auto groupId = area->getRows()[groupRow].groupId;
    // The group starts muted, so the click must turn MUTE off and the step must read OFF. A label
    // built from the old value would read ON.
    auto state = session.findGroup(groupId)->mixState();
    state.muted = true;
    ASSERT_TRUE(session.setGroupMixState(groupId, state));
    // This reference serves the first click; the later lines fetch the rows again, so they do not
    // depend on it surviving that click.
    const auto& row = area->getRows()[groupRow];
    input->click(centreOf(area->trackMixButtonBounds(sidebarRow(groupRow), row, Button::mute)));
    input->click(centreOf(area->trackMixButtonBounds(sidebarRow(audioRow()), area->getRows()[audioRow()], Button::solo)));
    EXPECT_THAT(finishedSteps(),
                ElementsAre("Change MUTE to OFF for " + area->timelineRowTargetLabel(area->getRows()[groupRow]),
                            "Change SOLO to ON for AUDIO TRACK BASS"));
    EXPECT_FALSE(session.findGroup(groupId)->mixState().muted);
    EXPECT_TRUE(session.findAudioTrack(audioTracks[0])->mixState().soloed);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(area->timelineRowTargetLabel(area->getRows()[groupRow]).rfind("GROUP ", 0), 0u);
}

TEST_F(TimelineTrackRowControlsTest, RowHeightDragsClampAndRecordNoStepAndTheShiftScaleDragAddsOnePer150Pixels)
{
    const auto bottom = static_cast<float>(sidebarRow(audioRow()).getBottom());
    // Two pixels above the bottom edge lies within the resize zone, and x = 30 keeps clear of the
    // cells, which start at 90.
    const auto edge = juce::Point<float>(30.0f, bottom - 2.0f);
    ASSERT_TRUE(area->audioTrackRowResizeHitAt(edge.toInt()).has_value());
    drag(edge, edge + juce::Point<float>(0.0f, -100.0f));
    EXPECT_EQ(area->audioTrackRowHeight(audioTracks[0]), 26);
    // The edge has moved with the shorter row and must be read again, or the second drag would
    // miss it.
    const auto newEdge = juce::Point<float>(30.0f, static_cast<float>(sidebarRow(audioRow()).getBottom() - 1));
    // From 26 pixels, 300 more would make 326, so the upper limit of 250 takes effect.
    drag(newEdge, newEdge + juce::Point<float>(0.0f, 300.0f));
    EXPECT_EQ(area->audioTrackRowHeight(audioTracks[0]), 250);
    // Row heights belong to the view, so neither the project log nor the step list may gain an
    // entry.
    EXPECT_TRUE(projectLog.empty());
    EXPECT_TRUE(steps.empty());

    // The scale drag, started directly on the thumb's track with Shift held.
    const auto bars = area->scrollbarLayout();
    const auto start = bars.verticalTrack.getCentre().toFloat().withY(static_cast<float>(bars.verticalTrack.getY() + 2));
    holding(juce::ModifierKeys::shiftModifier);
    input->press(start);
    // Read after the press, because pressing may itself change the scale; the drag is measured
    // from there.
    const float pressed = area->getRowHeightScale();
    input->dragTo(start + juce::Point<float>(0.0f, 150.0f));
    input->release(start + juce::Point<float>(0.0f, 150.0f));
    holding({});
    // 150 pixels down add 1.0, up to the largest scale of 3.4; the tolerance leaves room for a
    // scale rounded to hundredths.
    EXPECT_NEAR(area->getRowHeightScale(), std::min(3.4f, pressed + 1.0f), 0.011f);
}

} // namespace
