// The pads page's modes: switching and entry rules, the control row, the chords key, entering
// SLICES, slice triggers and creation, and the controller's entry points.
#include "audio/engine/PadAuditionEngine.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackModel.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using Page = ui::PadsWorkspaceComponent;
using ui::PadMode;
using ChopType = ui::PadDetailsComponent::ChopCreationType;

// Drives a desktop pads page, and in the last test a touch one, on the fixture's session and
// checks what the modes do on entry, on their control buttons and on triggers. The fixture hooks
// the page's callbacks so that audition requests, slice requests and project gestures land in
// containers the tests read back. Slice creation needs a playhead, which the tests publish
// straight into an audition engine instead of playing sound. Choosing the current mode again does
// nothing, so tests that need a fresh entry go through PADS first.
class PadModesTest : public test::PadsSessionFixture
{
protected:
    // The base set-up comes first because the page is built from its session and sized from its
    // window. The callbacks only append, so an assertion on an index also fixes the order of
    // events.
    void SetUp() override
    {
        PadsSessionFixture::SetUp();
        page = std::make_unique<Page>(theme, *session, Page::LayoutMode::desktop, true);
        page->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*page);
        page->onPadAuditionRequested = [this](const ui::PadAuditionRequest& r) { auditions.push_back(r); };
        page->onChopSliceAuditionRequested = [this](const ui::PadChopSliceTriggerRequest& r) { slices.push_back(r); };
        page->onProjectGestureBegin = [this](juce::String name) { gestures.add("begin " + name); };
        page->onProjectGestureFinish = [this] { gestures.add("finish"); };
        page->onProjectGestureCancel = [this] { gestures.add("cancel"); };
    }

    // The page was built on the fixture's session and sits in its window, so it goes before the
    // base tear-down.
    void TearDown() override
    {
        page.reset();
        PadsSessionFixture::TearDown();
    }

    void giveInstrument(const domain::PadTrackId& id)
    {
        domain::MidiInstrumentSource midi;
        midi.midiOutputIdentifier = "out-1";
        ASSERT_TRUE(session->setPadSource(id, domain::PadSource::midiInstrumentSource(midi)));
    }

    juce::String status() { return page->getPadDetails()->visibleStatusText(); }
    juce::Button& control(int index) { return *page->modeControlButtonComponents()[static_cast<std::size_t>(index)]; }
    // The pad must exist and hold an audio sample, since neither look-up is checked here.
    int cueCount(const domain::PadTrackId& id)
    {
        return session->findPadTrack(id)->audioSampleSource()->chop.cueCount;
    }

    // SLICES on pad A1 with `cues` cues (1/64 apart), MANUAL.
    void slicesWithCues(int cues)
    {
        // The cues go in before the mode change, because entry is refused on a pad without cues
        // unless a chop pad is remembered.
        giveSample(pad(1, 1), cues);
        ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
        page->setPadMode(PadMode::slices);
        ASSERT_EQ(page->getPadMode(), PadMode::slices);
    }

    // position is a fraction of the sample, on the same scale as the stored cues: a slice created
    // at 0.9 gets a cue at 0.9.
    void publishActiveVoice(const domain::PadTrackId& id, double position)
    {
        audio::PadPlayheadSnapshot snapshot;
        snapshot.active = true;
        snapshot.position = position;
        snapshot.triggerSerial = 1;
        audio::PadAuditionEngineTestAccess::publishPlayhead(engine, id, snapshot);
    }

    // Engines live on the heap.

    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});

    // Must follow ownedEngine, which it dereferences while the members are initialised. page is
    // declared after both, so it is also destroyed before the engine.
    audio::PadAuditionEngine& engine = *ownedEngine;
    std::unique_ptr<Page> page;
    std::vector<ui::PadAuditionRequest> auditions;
    std::vector<ui::PadChopSliceTriggerRequest> slices;
    juce::StringArray gestures;
};

TEST_F(PadModesTest, NotesRestartsAtOctave3ChordsKeepsItsOffsetAndChoosingTheModeAgainDoesNothing)
{
    page->setPadMode(PadMode::notes);
    page->stepNotesOctave(2);
    EXPECT_EQ(page->getNotesOctave(), 5);
    page->setPadMode(PadMode::pads);
    page->setPadMode(PadMode::notes);
    EXPECT_EQ(page->getNotesOctave(), 3);
    EXPECT_EQ(page->getPadGrid().getNotesOctave(), 3);

    ASSERT_TRUE(session->selectPadTrack(pad(1, 2)));
    page->setPadMode(PadMode::chords);
    EXPECT_EQ(page->getChordsSourcePad(), pad(1, 2));
    EXPECT_TRUE(page->stepCurrentChordsOctave(1));
    page->setPadMode(PadMode::levels);
    EXPECT_EQ(page->getLevelsSourcePad(), pad(1, 2));
    // The selection moves while LEVELS is on, which must not move the source; the second CHORDS
    // entry below then picks up pad 3.
    ASSERT_TRUE(session->selectPadTrack(pad(1, 3)));
    page->setPadMode(PadMode::levels); // the same mode: the source stays
    EXPECT_EQ(page->getLevelsSourcePad(), pad(1, 2));
    page->setPadMode(PadMode::chords);
    EXPECT_EQ(page->getChordsOctaveOffset(), 1);
    EXPECT_EQ(page->getPadGrid().getChordsOctaveOffset(), 1);
    EXPECT_EQ(page->getChordsSourcePad(), pad(1, 3)) << "each entry takes the selected pad";
}

TEST_F(PadModesTest, TheControlRowFollowsTheModeTable)
{
    // KEY- and KEY+ are off for an instrument pad, so the CHORDS row needs a sample here to show
    // all four buttons enabled.
    giveSample(pad(1, 1));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    // PADS comes last because the page starts in it, and choosing it first would change nothing.
    // Visibility and interaction of the tabs are separate: LEVELS shows them locked, NOTES hides
    // them with interaction still on.
    const struct
    {
        PadMode mode;
        bool tabs, tabsInteractive;
        std::vector<juce::String> shownLabels;
        std::vector<bool> enabled; // of the shown buttons
    } rows[] = {
        { PadMode::notes, false, true, { "-", "+" }, { true, true } },
        { PadMode::chords, false, false, { "OCT-", "OCT+", "KEY-", "KEY+" }, { true, true, true, true } },
        { PadMode::levels, true, false, {}, {} },
        { PadMode::pads, true, true, {}, {} },
    };
    for (const auto& row : rows)
    {
        page->setPadMode(row.mode);
        ASSERT_EQ(page->getPadMode(), row.mode);
        EXPECT_EQ(page->getGroupSelector().isVisible(), row.tabs) << ui::padModeLabel(row.mode);
        EXPECT_EQ(page->getGroupSelector().isInteractionEnabled(), row.tabsInteractive) << ui::padModeLabel(row.mode);
        std::vector<juce::String> labels;
        std::vector<bool> enabled;
        for (auto* button : page->modeControlButtonComponents())
            if (button->isVisible())
            {
                labels.push_back(button->getButtonText());
                enabled.push_back(button->isEnabled());
            }
        EXPECT_EQ(labels, row.shownLabels) << ui::padModeLabel(row.mode);
        EXPECT_EQ(enabled, row.enabled) << ui::padModeLabel(row.mode);
    }

    // NOTES: "-" is off at octave 0 and "+" at 6; a click steps the octave.
    page->setPadMode(PadMode::notes);
    // Three clicks go from 3 down to 0 and the fourth must stay there.
    for (int i = 0; i < 4; ++i)
        page->handleModeControlButton(0);
    EXPECT_EQ(page->getNotesOctave(), 0);
    EXPECT_FALSE(control(0).isEnabled());
    EXPECT_TRUE(control(1).isEnabled());
    page->stepNotesOctave(10);
    EXPECT_EQ(page->getNotesOctave(), 6);
    EXPECT_FALSE(control(1).isEnabled());
}

TEST_F(PadModesTest, ChordsKeyStepsNameTheirUndoStepAndStopAtTheirBounds)
{
    giveSample(pad(1, 1));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    page->setPadMode(PadMode::chords);

    // Pitch 0 at offset 0 is C3. The gesture is named after the key it reaches, so the step to
    // pitch 1 says C#3.
    page->handleModeControlButton(3); // KEY+
    EXPECT_EQ(gestures, juce::StringArray({ "begin Change KEY to C#3 for GROUP A PAD 1", "finish" }));
    EXPECT_EQ(session->findPadTrack(pad(1, 1))->pitch().value, 1);

    // The name follows the octave offset: pitch 0 at offset +1 reads C4.
    page->handleModeControlButton(2);
    // KEY- has just put the pitch back to 0 and left its own gesture, which is cleared so that the
    // indexes below count from OCT+.
    gestures.clear();
    page->handleModeControlButton(1); // OCT+
    page->handleModeControlButton(3);
    page->handleModeControlButton(2);
    // KEY+ fills entries 0 and 1, so KEY- begins at 2. This also holds OCT+ to adding no gesture:
    // one from it would push the C#4 name into entry 2.
    EXPECT_EQ(gestures[2], "begin Change KEY to C4 for GROUP A PAD 1");

    ASSERT_TRUE(session->setPadPitch(pad(1, 1), domain::PitchSemitones { 24 }));
    page->refreshNotesControls();
    EXPECT_FALSE(control(3).isEnabled()) << "KEY+ at +24";
    EXPECT_FALSE(page->stepCurrentChordsKey(1));
    ASSERT_TRUE(session->setPadPitch(pad(1, 1), domain::PitchSemitones { -24 }));
    page->refreshNotesControls();
    EXPECT_FALSE(control(2).isEnabled()) << "KEY- at -24";
    EXPECT_TRUE(control(3).isEnabled());

    // An instrument source cannot change key here.
    giveInstrument(pad(1, 2));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 2)));
    // CHORDS is still on with pad 1 as its source; going through PADS makes pad 2 the source.
    page->setPadMode(PadMode::pads);
    page->setPadMode(PadMode::chords);
    EXPECT_FALSE(control(2).isEnabled());
    EXPECT_FALSE(control(3).isEnabled());
    EXPECT_FALSE(page->canStepCurrentChordsKey(1));
}

TEST_F(PadModesTest, TheControllerEntryPointsPlayChordsAndLevelsCells)
{
    giveSample(pad(1, 1));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    page->setPadMode(PadMode::chords);
    page->stepCurrentChordsOctave(1);
    ASSERT_TRUE(page->triggerChordsPadIndex(1, ui::PadAuditionGesture::press));
    ASSERT_TRUE(page->triggerChordsPadIndex(1, ui::PadAuditionGesture::release));
    ASSERT_EQ(auditions.size(), 2u);
    // Trigger ids number the cells from 201 in CHORDS, so index 1 gives 202; LEVELS below counts
    // from 101, so index 15 gives 116. The offset is one octave of 12 semitones, and the release
    // carries no chord intervals.
    EXPECT_EQ(auditions[0].triggerId, 202);
    EXPECT_EQ(auditions[0].chordIntervalCount, 3);
    EXPECT_EQ(auditions[0].semitoneOffset, 12);
    EXPECT_EQ(auditions[1].semitoneOffset, 12) << "a controller release repeats the octave offset";
    EXPECT_EQ(auditions[1].chordIntervalCount, 0);
    EXPECT_EQ(page->getPadGrid().getActiveChordsPadIndex(), std::optional<std::size_t>(1));
    // An index past 15 is refused here, unlike in the mappers, which read it as the last cell.
    EXPECT_FALSE(page->triggerChordsPadIndex(16, ui::PadAuditionGesture::press));
    EXPECT_FALSE(page->triggerLevelsPadIndex(0, ui::PadAuditionGesture::press)) << "not in LEVELS";

    // LEVELS on an empty pad: the cell lights although nothing can play.
    ASSERT_TRUE(session->selectPadTrack(pad(1, 5)));
    page->setPadMode(PadMode::levels);
    // Drops the chord requests, so that indexes 0 and 1 further down are the LEVELS press and
    // release.
    auditions.clear();
    EXPECT_FALSE(page->triggerLevelsPadIndex(4, ui::PadAuditionGesture::press));
    EXPECT_EQ(page->getPadGrid().getActiveLevelsPadIndex(), std::optional<std::size_t>(4));
    EXPECT_TRUE(auditions.empty());

    page->setPadMode(PadMode::pads);
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    page->setPadMode(PadMode::levels);
    ASSERT_TRUE(page->triggerLevelsPadIndex(15, ui::PadAuditionGesture::press));
    ASSERT_TRUE(page->triggerLevelsPadIndex(15, ui::PadAuditionGesture::release));
    EXPECT_EQ(auditions[0].triggerId, 116);
    // Cell 15 ends the bottom row, which gives velocity 26; the release ignores the cell and sends
    // 127.
    EXPECT_EQ(auditions[0].velocity, ui::velocityForPadIndex(15));
    EXPECT_EQ(auditions[1].velocity, 127);

    page->onPadAuditionRequested = nullptr;
    EXPECT_FALSE(page->triggerLevelsPadIndex(1, ui::PadAuditionGesture::press));
}

TEST_F(PadModesTest, EnteringSlicesNeedsASamplePadWithCuesOrARememberedOne)
{
    test::CapturingLogger log;
    giveInstrument(pad(1, 2));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 2)));
    page->setPadMode(PadMode::slices);
    EXPECT_EQ(page->getPadMode(), PadMode::pads);
    EXPECT_EQ(status(), "SLICES NEED SAMPLE");

    // This pad passes the sample check but has no cues, and no chop pad has been remembered yet.
    // Run after the successful entry below, the same steps would fall back on pad 1.
    giveSample(pad(1, 3));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 3)));
    page->setPadMode(PadMode::slices);
    EXPECT_EQ(page->getPadMode(), PadMode::pads);
    EXPECT_EQ(status(), "NO CHOP SESSION");

    giveSample(pad(1, 1), 5);
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    log.clear();
    page->setPadMode(PadMode::slices);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio CHOP"),
              (std::vector<juce::String> { "Nolk Studio CHOP entry: group=1 pad=1 chop cues in model=5" }));
    EXPECT_EQ(page->getPadMode(), PadMode::slices);
    EXPECT_EQ(page->getChopSourcePad(), pad(1, 1));
    EXPECT_EQ(page->getActiveChopSlice(), std::optional<int>(1));
    EXPECT_TRUE(page->getPadDetails()->isChopModeActive());

    // A remembered chop pad is reused, with its page, from a pad without cues.
    giveSample(pad(1, 1), 40);
    page->setPadMode(PadMode::slices);
    ASSERT_TRUE(page->stepCurrentSlicePage(1));
    page->setPadMode(PadMode::pads);
    EXPECT_FALSE(page->getPadDetails()->isChopModeActive());
    ASSERT_TRUE(session->selectPadTrack(pad(1, 3)));
    // Pad 3 has no cues, so entry falls back on the remembered pad 1 and moves the session's
    // selection there too.
    page->setPadMode(PadMode::slices);
    EXPECT_EQ(page->getPadMode(), PadMode::slices);
    EXPECT_EQ(session->getSelection().padTrackId, pad(1, 1));
    EXPECT_EQ(page->currentSlicePage(), 2);

    // Another pad with cues restarts at page 1.
    page->setPadMode(PadMode::pads);
    giveSample(pad(1, 4), 3);
    ASSERT_TRUE(session->selectPadTrack(pad(1, 4)));
    page->setPadMode(PadMode::slices);
    EXPECT_EQ(page->getChopSourcePad(), pad(1, 4));
    EXPECT_EQ(page->currentSlicePage(), 1);
}

TEST_F(PadModesTest, SlicesPlayExistingSlicesAndCreateTheNextOneAtThePlayhead)
{
    slicesWithCues(5);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 3 });
    EXPECT_EQ(page->getActiveChopSlice(), std::optional<int>(3));
    EXPECT_EQ(page->getPadDetails()->getActiveChopSlice(), std::optional<int>(3));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].sliceNumber, 3);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::release, 2 });
    EXPECT_EQ(slices.size(), 1u) << "releases are ignored";

    // Five slices exist and no engine is attached, so there is no playhead to cut at: slice 6
    // would be next but has no position, and 8 would skip 6 and 7.
    const struct
    {
        int slice;
        const char* status;
    } refused[] = { { 6, "PLAY SLICE 1 FIRST" }, { 8, "CREATE NEXT SLICE FIRST" } };
    for (const auto& c : refused)
    {
        page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, c.slice });
        EXPECT_EQ(status(), c.status) << c.slice;
        EXPECT_EQ(cueCount(pad(1, 1)), 5);
    }

    page->setAuditionEngine(&engine);
    // 0.9 lies past the existing cues, which are 1/64 apart, so the new cue is appended as number
    // 6, index 5.
    publishActiveVoice(pad(1, 1), 0.9);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 6 });
    ASSERT_EQ(cueCount(pad(1, 1)), 6);
    EXPECT_DOUBLE_EQ(session->findPadTrack(pad(1, 1))->audioSampleSource()->chop.cuePositionsNormalized[5], 0.9);
    EXPECT_EQ(page->getActiveChopSlice(), std::optional<int>(6));
    EXPECT_EQ(slices.size(), 1u) << "a created slice is not played";

    // Under SPLIT nothing past the last slice is offered.
    page->getPadDetails()->stepChopCreationType(1);
    ASSERT_EQ(page->getChopCreationType(), ChopType::split);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 17 });
    EXPECT_EQ(status(), "MANUAL ONLY");
    page->setAuditionEngine(nullptr);
}

TEST_F(PadModesTest, CreatedSlicesTurnThePageAndStopAt64)
{
    slicesWithCues(15);
    page->setAuditionEngine(&engine);
    publishActiveVoice(pad(1, 1), 0.9);
    // Slice 16 takes the last cell of page 1, so the page turns to show the cell for slice 17.
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 16 });
    EXPECT_EQ(cueCount(pad(1, 1)), 16);
    EXPECT_EQ(page->currentSlicePage(), 2);

    // Leaves SLICES so that slicesWithCues enters it afresh with the 63 cues.
    page->setPadMode(PadMode::pads);
    slicesWithCues(63);
    // Page 4 is the last, 64 / 16, and three steps reach it from page 1 or from a page kept from
    // before.
    page->stepCurrentSlicePage(1);
    page->stepCurrentSlicePage(1);
    page->stepCurrentSlicePage(1);
    ASSERT_EQ(page->currentSlicePage(), 4);
    // 63 cues at 1/64 apart span 62/64, so the last lies at 0.969 or later; 0.9 would now fall
    // before it, while 0.99 comes after.
    publishActiveVoice(pad(1, 1), 0.99);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 64 });
    EXPECT_EQ(cueCount(pad(1, 1)), 64);
    // Slice 64 also fills its page, but there is no fifth page to turn to.
    EXPECT_EQ(page->currentSlicePage(), 4);
    page->handleChopSliceTrigger({ pad(1, 1), ui::PadAuditionGesture::press, 65 });
    EXPECT_EQ(status(), "MAXIMUM 64 SLICES");
    page->setAuditionEngine(nullptr);
}

TEST_F(PadModesTest, TheForwardPageNeedsTheNextSliceCellInManualOnly)
{
    slicesWithCues(16);
    // All 16 slices fit on page 1; page 2 opens only because MANUAL offers a cell for slice 17
    // there.
    EXPECT_TRUE(page->canStepCurrentSlicePage(1));
    EXPECT_TRUE(control(1).isEnabled());
    EXPECT_FALSE(control(0).isEnabled());
    page->getPadDetails()->stepChopCreationType(1); // SPLIT 16
    ASSERT_EQ(page->getChopCreationType(), ChopType::split);
    EXPECT_FALSE(page->canStepCurrentSlicePage(1));
    EXPECT_FALSE(control(1).isEnabled());
}

TEST_F(PadModesTest, SliceEntryPointFlipsRowsWithInvertPadsAndTheChopActionRestartsSlices)
{
    slicesWithCues(16);
    EXPECT_FALSE(page->triggerSlicePadIndex(16));
    ASSERT_TRUE(page->triggerSlicePadIndex(0));
    EXPECT_EQ(slices.back().sliceNumber, 1);
    page->setInvertPads(true);
    // Inverting flips the rows, so index 0 stands for cell 12, whose slice is 13.
    ASSERT_TRUE(page->triggerSlicePadIndex(0));
    EXPECT_EQ(slices.back().sliceNumber, 13) << "the bottom-left cell's slice";
    page->setInvertPads(false);

    // CHOP on an empty pad asks for a sample; on a sample pad without cues it gives it cue 1.
    page->enterChopMode(pad(1, 9));
    EXPECT_EQ(status(), "LOAD SAMPLE FIRST");
    giveSample(pad(1, 2));
    // The pad is passed in rather than selected, and SLICES is already on: the action still
    // switches the source from pad 1 to pad 2.
    page->enterChopMode(pad(1, 2));
    EXPECT_EQ(page->getPadMode(), PadMode::slices);
    EXPECT_EQ(page->getChopSourcePad(), pad(1, 2));
    EXPECT_EQ(cueCount(pad(1, 2)), 1);
    EXPECT_EQ(page->currentSlicePage(), 1);

    // The chop source turning into an instrument pad leaves SLICES.
    giveInstrument(pad(1, 2));
    // No call to the page comes between, so it must react to the session's change before
    // setPadSource returns.
    EXPECT_EQ(page->getPadMode(), PadMode::pads);
    EXPECT_EQ(status(), "SLICES NEED SAMPLE");
}

TEST_F(PadModesTest, CompactLayoutsHaveAModeMenuShiftAndGroupLetters)
{
    // Declared before compact, so it outlives the page that is given a pointer to it.
    ui::DropdownMenuOverlay overlay(theme);
    window->addChildComponent(overlay);
    overlay.setBounds(window->getLocalBounds());
    Page compact(theme, *session, Page::LayoutMode::touch, false);
    compact.setBounds(0, 0, 600, 700);
    window->addAndMakeVisible(compact);
    compact.setOptionsMenuOverlay(&overlay);

    std::vector<juce::String> labels;
    for (auto* button : compact.modeControlButtonComponents())
        labels.push_back(button->getButtonText());
    EXPECT_EQ(labels, (std::vector<juce::String> { "A", "B", "C", "D" }));
    EXPECT_EQ(compact.modeControlButtonComponents()[0]->getDescription(), "Selected");
    compact.handleModeControlButton(1);
    EXPECT_EQ(session->getSelection().groupId, domain::GroupId { 2 });

    compact.setVirtualShiftActive(true);
    EXPECT_TRUE(compact.isVirtualShiftActive());
    compact.showPadModeMenu();
    EXPECT_TRUE(compact.isPadModeMenuOpen());
    EXPECT_TRUE(compact.padModeSelectorButtonComponent()->getButtonText().startsWith("PADS "));
    ASSERT_NE(overlay.activeMenuComponent(), nullptr);
    overlay.closeMenu();
    EXPECT_FALSE(compact.isPadModeMenuOpen());

    compact.setPadMode(PadMode::notes);
    EXPECT_FALSE(compact.isVirtualShiftActive()) << "a mode change clears the shift";
    // In NOTES the shift button becomes the way back: it reads X, and a click returns to PADS.
    EXPECT_EQ(compact.shiftButtonComponent()->getButtonText(), "X");
    labels.clear();
    for (auto* button : compact.modeControlButtonComponents())
        labels.push_back(button->getButtonText());
    EXPECT_EQ(labels, (std::vector<juce::String> { "-", "+", "", "" }));
    compact.shiftButtonComponent()->triggerClick();
    // triggerClick posts its click to the message queue, so messages must run before the mode
    // changes.
    test::InProcessGuiTest::pumpUntil([&] { return compact.getPadMode() == PadMode::pads; });
    EXPECT_EQ(compact.getPadMode(), PadMode::pads);
    EXPECT_EQ(compact.shiftButtonComponent()->getButtonText(), "SHIFT");
    window->removeChildComponent(&compact);
}

} // namespace
