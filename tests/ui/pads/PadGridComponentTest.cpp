// The pad grid on a real session: what the cells show in each mode and which requests presses
// and releases send, with real mouse events delivered through the window.
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/pads/PadGridComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using ui::PadAuditionGesture;
using ui::PadAuditionRequest;
using ui::PadMode;

// Puts one grid on a session and records the audition and context requests it sends out. Presses
// and releases travel through the window to the cells, and the grid turns them into requests that
// depend on its mode, its source pad and its octave settings. The grid also remembers which
// presses are sounding, and many of the tests turn on that memory: a release has to reach the pad
// that was pressed, even if the selection, the layout or the project changed in between.
class PadGridComponentTest : public test::PadsSessionFixture
{
protected:
    void SetUp() override
    {
        PadsSessionFixture::SetUp();
        grid = std::make_unique<ui::PadGridComponent>(theme, *session, ui::PadInteractionPlatform::desktop);
        grid->setBounds(0, 0, 400, 400);
        // The grid sits at the origin of the window, so the bounds of its cells can be used
        // directly as mouse positions.
        window->addAndMakeVisible(*grid);
        input = std::make_unique<test::PeerInput>(*window);
        grid->onPadAuditionRequested = [this](const PadAuditionRequest& request) { auditions.push_back(request); };
        grid->onPadContextRequested = [this](const ui::PadContextRequest& request) {
            contexts.push_back(request.padTrackId.value());
        };
    }

    void TearDown() override
    {
        input.reset();
        // Goes before the base fixture, whose session and theme it was built on.
        grid.reset();
        PadsSessionFixture::TearDown();
    }

    juce::Point<float> centreOf(std::size_t cell) const
    {
        return grid->cell(cell).getBounds().getCentre().toFloat();
    }

    void press(std::size_t cell) { input->press(centreOf(cell)); }

    // The framework takes the keyboard modifiers of a mouse event from its own record of the
    // keys held, which the window system keeps; here the test holds Shift itself.
    void shiftPress(std::size_t cell)
    {
        const auto before = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = before.withFlags(juce::ModifierKeys::shiftModifier);
        input->press(centreOf(cell));
        juce::ModifierKeys::currentModifiers = before;
    }

    void release(std::size_t cell) { input->release(centreOf(cell)); }

    static std::string padText(const ui::PadCellComponent& cell)
    {
        // Turns a null pad into a word, so that cells with and without a pad compare as plain
        // strings and print readably.
        return cell.getPad() != nullptr ? cell.getPad()->id().value() : std::string("none");
    }

    std::unique_ptr<ui::PadGridComponent> grid;
    std::unique_ptr<test::PeerInput> input;
    std::vector<PadAuditionRequest> auditions;
    std::vector<std::string> contexts;
};

// Leaves out the chord intervals, which the callers check themselves where they matter.
void expectRequest(const PadAuditionRequest& request, const std::string& pad, PadAuditionGesture gesture, int offset,
                   int trigger, int velocity)
{
    EXPECT_EQ(request.padTrackId.value(), pad);
    EXPECT_EQ(request.gesture, gesture);
    EXPECT_EQ(request.semitoneOffset, offset);
    EXPECT_EQ(request.triggerId, trigger);
    EXPECT_EQ(request.velocity, velocity);
}

TEST_F(PadGridComponentTest, APlainClickSelectsAndPlaysThePadOnceAndAShiftClickOpensItsContextInstead)
{
    press(5);
    EXPECT_EQ(session->getSelection().padTrackId.value(), "pad-track-1-6");
    ASSERT_EQ(auditions.size(), 1u);
    // The pad sounds on the press, not on the release. In this mode the trigger id is 0, as the
    // pad id alone says what to stop.
    expectRequest(auditions[0], "pad-track-1-6", PadAuditionGesture::press, 0, 0, 127);
    EXPECT_EQ(auditions[0].chordIntervalCount, 0);
    release(5);
    ASSERT_EQ(auditions.size(), 2u);
    expectRequest(auditions[1], "pad-track-1-6", PadAuditionGesture::release, 0, 0, 127);
    EXPECT_TRUE(grid->cell(5).isSelected());

    // Clears the requests of the plain click, so that the empty list below speaks for the
    // Shift-click alone.
    auditions.clear();
    shiftPress(2);
    release(2);
    EXPECT_TRUE(auditions.empty()) << "a Shift-click does not play";
    EXPECT_EQ(contexts, std::vector<std::string> { "pad-track-1-3" }) << "also on an empty pad";
    EXPECT_EQ(session->getSelection().padTrackId.value(), "pad-track-1-3");
}

TEST_F(PadGridComponentTest, AReleaseWhoseRecordedPressIsGoneSoundsThePadNowUnderTheCell)
{
    press(0);
    // Turning the rows over puts another pad under the pressed cell: cell 0 changes from PAD 01 to
    // PAD 13. The old pad is released at once, as the later mouse release would no longer name it.
    grid->setInvertPads(true);
    ASSERT_EQ(auditions.size(), 2u) << "turning invert pads on releases the held pad";
    expectRequest(auditions[1], "pad-track-1-1", PadAuditionGesture::release, 0, 0, 127);

    release(0);
    // With no press on record the release plays the pad now shown, as a press followed at once by
    // its own release, so nothing is left sounding.
    ASSERT_EQ(auditions.size(), 4u);
    expectRequest(auditions[2], "pad-track-1-13", PadAuditionGesture::press, 0, 0, 127);
    expectRequest(auditions[3], "pad-track-1-13", PadAuditionGesture::release, 0, 0, 127);
    EXPECT_TRUE(grid->getPressedAuditions().empty());
}

TEST_F(PadGridComponentTest, NotesCellsPlayTheSelectedPadAtTheirKeyAndReleaseItByTriggerId)
{
    giveSample(pad(1, 1));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    grid->setPadMode(PadMode::notes);

    // Turning the rows over moves the bottom left cell up an octave, from C2 at -12 semitones to
    // C3 at 0.
    const struct
    {
        bool invert;
        const char* bottomLeftLabel;
        int offset;
    } cases[] = { { false, "C2", -12 }, { true, "C3", 0 } };
    for (const auto& c : cases)
    {
        auditions.clear();
        grid->setInvertPads(c.invert);
        EXPECT_EQ(grid->cell(12).getPrimaryLabelOverride(), c.bottomLeftLabel);
        press(12);
        ASSERT_EQ(auditions.size(), 1u) << c.invert;
        // The trigger id is 13 for cell 12 in both layouts: it follows the cell and not the note.
        expectRequest(auditions[0], "pad-track-1-1", PadAuditionGesture::press, c.offset, 13, 127);
        EXPECT_EQ(grid->getActiveNotesPadIndex(), std::optional<std::size_t> { 12 });

        // The selection moves while the key is held: the release still reaches the pressed pad.
        ASSERT_TRUE(session->selectPadTrack(pad(1, 2)));
        release(12);
        ASSERT_EQ(auditions.size(), 2u);
        // The offset is 0 even where the press had -12, because the release is matched by trigger
        // id and not by pitch.
        expectRequest(auditions[1], "pad-track-1-1", PadAuditionGesture::release, 0, 13, 127);
        // The next case expects the first pad to play again.
        ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    }
}

TEST_F(PadGridComponentTest, ChordCellsNameTheirRootFromTheSourcePitchAndOctaveAndSendTheirIntervals)
{
    giveSample(pad(1, 4));
    grid->setPadMode(PadMode::chords);
    grid->setChordsSourcePad(pad(1, 4));
    grid->setChordsOctaveOffset(-2);
    // A source pitch of -24 and an octave offset of -2, another -24, make -48: four octaves below
    // C3, which is C-1. A pitch of -30 gives the same label, so it counts as no lower than -24.
    for (const int pitch : { -24, -30 })
    {
        ASSERT_TRUE(session->setPadPitch(pad(1, 4), { pitch }));
        EXPECT_EQ(grid->cell(0).getPrimaryLabelOverride(), "C-1 MAJ") << pitch;
        EXPECT_FALSE(grid->cell(0).isPrimaryLabelDimmed());

        auditions.clear();
        press(0);
        release(0);
        ASSERT_EQ(auditions.size(), 2u) << pitch;
        // The offset carries only the two octaves. The pad's own pitch enters the label but is not
        // added to the request.
        expectRequest(auditions[0], "pad-track-1-4", PadAuditionGesture::press, -24, 201, 127);
        EXPECT_EQ(auditions[0].chordIntervalCount, 3);
        // Only as many entries as the count states belong to the chord; 0, 4 and 7 are the major
        // triad in semitones from the root.
        EXPECT_EQ((std::vector<int>(auditions[0].chordIntervals.begin(), auditions[0].chordIntervals.begin() + 3)),
                  (std::vector<int> { 0, 4, 7 }));
        expectRequest(auditions[1], "pad-track-1-4", PadAuditionGesture::release, 0, 201, 127);
        // A release needs no chord, as its trigger id stands for all the notes of the press.
        EXPECT_EQ(auditions[1].chordIntervalCount, 0);
    }

    grid->setChordsSourcePad(pad(1, 5));
    EXPECT_TRUE(grid->cell(0).isPrimaryLabelDimmed()) << "an empty source pad cannot play";
}

TEST_F(PadGridComponentTest, SliceCellsShowExistingSlicesAndTheOneThatCanBeMade)
{
    // The last case has more cues than the grid has cells, so the first page is full and no cell
    // is left to offer a new slice.
    const struct
    {
        const char* name;
        int cues;
        bool manualCreation;
        int lastShown; // slices up to this one show the pad
        int offered;   // the dimmed cell that offers a new slice, 0 for none
    } cases[] = {
        { "five cues", 5, true, 5, 6 },
        { "manual creation off", 5, false, 5, 0 },
        { "all 64 cues", 64, true, 16, 0 },
    };
    for (const auto& c : cases)
    {
        giveSample(pad(1, 1), c.cues);
        grid->setPadMode(PadMode::slices);
        grid->setChopSourcePad(pad(1, 1));
        grid->setChopManualCreationEnabled(c.manualCreation);
        for (std::size_t cell = 0; cell < 16; ++cell)
        {
            const auto slice = static_cast<int>(cell) + 1;
            const auto& shown = grid->cell(cell);
            EXPECT_EQ(shown.getPrimaryLabelOverride(), juce::String(slice)) << c.name;
            // With five cues and manual creation on, slices 1 to 5 show the pad, 6 shows it as the
            // offer, and 7 to 16 show none.
            const auto expectPad = slice <= c.lastShown || slice == c.offered;
            EXPECT_EQ(padText(shown), expectPad ? "pad-track-1-1" : "none") << c.name << " slice " << slice;
            // The offered cell is dimmed like the empty ones, so having a pad is what sets it
            // apart from them.
            EXPECT_EQ(shown.isPrimaryLabelDimmed(), slice > c.lastShown) << c.name << " slice " << slice;
        }
    }
}

TEST_F(PadGridComponentTest, SettersClampTheirRanges)
{
    grid->setNotesOctave(9);
    grid->setChordsOctaveOffset(-5);
    grid->setSlicePage(0);
    // Values out of range move to the nearest allowed one: 9 becomes 6, -5 becomes -2 and page 0
    // becomes 1.
    EXPECT_EQ(grid->getNotesOctave(), 6);
    EXPECT_EQ(grid->getChordsOctaveOffset(), -2);
    EXPECT_EQ(grid->getSlicePage(), 1);
    // The cells have indices 0 to 15, so 16 is the first one past the end. Unlike the values above
    // it is not moved to the nearest.
    grid->setActiveLevelsPadIndex(16);
    EXPECT_FALSE(grid->getActiveLevelsPadIndex().has_value()) << "an index past the grid counts as none";
}

TEST_F(PadGridComponentTest, AModelChangeReleasesAHeldLevelsCellBeforeTheCellsAreRebuilt)
{
    giveSample(pad(1, 2));
    grid->setPadMode(PadMode::levels);
    grid->setLevelsSourcePad(pad(1, 2));
    press(3);
    ASSERT_EQ(auditions.size(), 1u);
    expectRequest(auditions[0], "pad-track-1-2", PadAuditionGesture::press, 0, 104, 127);

    // The release goes out while the cells still show the old model's pad.
    const auto* padBefore = grid->cell(3).getPad();
    // Collects what the cell shows at the very moment of each request, which could no longer be
    // seen after the replacement.
    std::vector<const domain::PadTrackModel*> padsAtRelease;
    grid->onPadAuditionRequested = [&](const PadAuditionRequest& request) {
        auditions.push_back(request);
        padsAtRelease.push_back(grid->cell(3).getPad());
    };
    // A copy with the same contents but its own pad objects, so only the addresses tell the old
    // model from the new.
    auto model = session->getProject();
    session->replaceProject(std::move(model), juce::File(), false);
    ASSERT_EQ(auditions.size(), 2u);
    expectRequest(auditions[1], "pad-track-1-2", PadAuditionGesture::release, 0, 104, 127);
    // Compares pointers on purpose: an equal pad of the new model would mean that the cells were
    // rebuilt before the release went out.
    EXPECT_EQ(padsAtRelease, std::vector<const domain::PadTrackModel*> { padBefore });
    EXPECT_TRUE(grid->getPressedAuditions().empty());
    release(3);
    EXPECT_EQ(auditions.size(), 2u) << "the release of the cell finds nothing left to release";
}

TEST_F(PadGridComponentTest, PadsModeMarksOnlyTheSelectedPadAfterNotesWereUsed)
{
    giveSample(pad(1, 1));
    ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    grid->setPadMode(PadMode::notes);
    press(5);
    release(5);
    // In NOTES the mark follows the last key played, although the selected pad is still the one of
    // cell 0.
    EXPECT_TRUE(grid->cell(5).isSelected());

    grid->setPadMode(PadMode::pads);
    EXPECT_TRUE(grid->cell(0).isSelected());
    EXPECT_FALSE(grid->cell(5).isSelected()) << "the last NOTES cell does not follow into PADS";
    grid->setPadMode(PadMode::notes);
    // So the last key is only left out of the marking in PADS and not forgotten by the change of
    // mode.
    EXPECT_TRUE(grid->cell(5).isSelected()) << "back in NOTES the last cell is marked again";
}

} // namespace
