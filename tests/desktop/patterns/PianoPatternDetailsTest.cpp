// The PIANO page's details column: titles, the steppers' limits, PAD PROP of the edited pad, and
// the pattern menu's DUPLICATE and RENAME on this page.
#include "tests/desktop/patterns/PianoWorkspaceFixture.h"

#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::test
{
namespace
{
using sequencer::TimingDivision;
using Column = desktop::DesktopPatternDetailsColumn;

// Each test changes a pattern in the engine or through the column, then checks what the column
// shows. text() reads the wording a stepper displays, and can() asks whether a step in that
// direction is offered.
class PianoPatternDetailsTest : public PianoWorkspaceFixture
{
protected:
    Column& details() { return page->details(); }
    juce::String text(int stepper) { return details().valueStepper(stepper).getValueText(); }
    bool can(int stepper, int delta) { return details().valueStepper(stepper).canStep(delta); }
};

// The slot's default name is matched without regard to case, so "pattern 1" in the first slot
// reads "PATTERN 01". Other names are shown in upper case as they stand.
TEST_F(PianoPatternDetailsTest, TitlesReadTheNameUnlessItIsTheSlotsDefault)
{
    const auto id = addPattern(0, "pattern 1");
    EXPECT_EQ(details().patternTitleText(), "PATTERN 01");
    EXPECT_EQ(text(Column::patternStepper), "01");
    // "PATTERN 2" looks like a default but belongs to another slot, so it keeps its single digit
    // instead of becoming "PATTERN 02".
    const std::vector<std::pair<const char*, const char*>> names { { "Kick groove", "KICK GROOVE" },
                                                                   { "PATTERN 2", "PATTERN 2" } };
    for (const auto& [name, title] : names)
    {
        patterns().setPatternName(id, name);
        // The name was set in the engine, past the page, so the session is told of the change
        // before the title is read.
        session.markSequencerStateDirty(sequencer, false);
        EXPECT_EQ(details().patternTitleText(), title) << name;
    }
}

TEST_F(PianoPatternDetailsTest, SteppersKeepTheirLimits)
{
    const auto id = addPattern(0, "PATTERN 1");
    EXPECT_FALSE(details().valueStepper(Column::tempoStepper).isVisible());
    EXPECT_FALSE(details().valueStepper(Column::signatureStepper).isVisible());

    // TIMING: a triplet counts as 1/16; at NO the down arrow stays enabled and keeps NO.
    patterns().setPatternTiming(id, TimingDivision::EighthTriplet);
    // Both neighbours of 1/16 are checked from the triplet: -1 gives 1/8 and +1 gives 1/32. The
    // triplet is set again in between because the first step has already moved the timing to 1/8.
    session.markSequencerStateDirty(sequencer, false);
    EXPECT_EQ(text(Column::timingStepper), "1/8t");
    details().stepValue(Column::timingStepper, -1);
    EXPECT_EQ(text(Column::timingStepper), "1/8");
    patterns().setPatternTiming(id, TimingDivision::EighthTriplet);
    session.markSequencerStateDirty(sequencer, false);
    details().stepValue(Column::timingStepper, 1);
    EXPECT_EQ(text(Column::timingStepper), "1/32");
    // Nine steps down from 1/32 overshoot the list, which stops at NO and does not wrap round.
    details().stepValue(Column::timingStepper, -9);
    EXPECT_EQ(text(Column::timingStepper), "NO");
    EXPECT_TRUE(can(Column::timingStepper, -1));
    details().stepValue(Column::timingStepper, -1);
    EXPECT_EQ(text(Column::timingStepper), "NO");

    // A stepper with the two ends of its range, both of which it can reach.
    struct Case
    {
        int stepper;
        int lowest;
        int highest;
    };
    for (const auto& c : { Case { Column::swingStepper, 50, 75 }, Case { Column::humanizeStepper, 0, 99 },
                           Case { Column::padProbabilityStepper, 0, 99 } })
    {
        // The steps are larger than any of the ranges, so the value has to be clamped: PAD PROP
        // stops at 99 after +200, and 99 - 300 stops at 0. At each end the step outwards is no
        // longer offered.
        details().stepValue(c.stepper, 200);
        EXPECT_EQ(text(c.stepper), juce::String(c.highest)) << c.stepper;
        EXPECT_FALSE(can(c.stepper, 1)) << c.stepper;
        EXPECT_TRUE(can(c.stepper, -1)) << c.stepper;
        details().stepValue(c.stepper, -300);
        EXPECT_EQ(text(c.stepper), juce::String(c.lowest)) << c.stepper;
        EXPECT_FALSE(can(c.stepper, -1)) << c.stepper;
    }
}

TEST_F(PianoPatternDetailsTest, PadProbabilityIsTheEditedPads)
{
    const auto id = addPattern(0, "PATTERN 1");
    // The track's pad number counts from 1 and the global pad index from 0, so pad 3 of group 1 is
    // index 2.
    session.selectPadTrack({ domain::GroupId { 1 }, 3 });
    ASSERT_EQ(page->selectedGlobalPadIndex(), 2);
    EXPECT_EQ(text(Column::padProbabilityStepper), "0") << "no phrase yet";
    // Stepping the value creates the missing phrase: 0 + 40 is stored as 40 in a phrase for pad
    // index 2.
    details().stepValue(Column::padProbabilityStepper, 40);
    ASSERT_NE(patterns().findPadPhrase(id, 2), nullptr);
    EXPECT_EQ(patterns().findPadPhrase(id, 2)->probabilityPercent, 40);

    // Pad 4 still reads 0 and pad 3 reads 40 again on return, so the value belongs to the pad's
    // phrase and not to the pattern.
    session.selectPadTrack({ domain::GroupId { 1 }, 4 });
    EXPECT_EQ(text(Column::padProbabilityStepper), "0");
    session.selectPadTrack({ domain::GroupId { 1 }, 3 });
    EXPECT_EQ(text(Column::padProbabilityStepper), "40");
}

TEST_F(PianoPatternDetailsTest, DuplicateAndRenameOnThisPage)
{
    const auto id = addPattern(0, "PATTERN 1");
    patterns().addEvent(id, 0, 0, {});
    // The original is made the playback pattern first, so that the check after DUPLICATE can show
    // playback moving to the copy along with the page.
    session.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    session.setSequencerPlaybackPattern(sequencer, id);

    details().runPatternCommand(3);
    const auto copy = page->getEditedPatternId();
    EXPECT_NE(copy, id);
    EXPECT_EQ(patterns().getPatternCount(), 2);
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), copy);
    EXPECT_EQ(details().patternTitleText(), "PATTERN 02");

    details().runPatternCommand(1);
    auto& rename = details().renameOverlay();
    ASSERT_TRUE(rename.isVisible());
    EXPECT_EQ(rename.getBounds(), page->getLocalBounds());
    // accept() trims the outer spaces and stores "Verse" with its case kept; only the title turns
    // it into upper case.
    rename.nameEditor().setText("  Verse  ");
    rename.accept();
    EXPECT_EQ(patterns().findPattern(copy)->name, "Verse");
    EXPECT_EQ(details().patternTitleText(), "VERSE");
    EXPECT_EQ(patterns().findPattern(id)->name, "PATTERN 1") << "the original keeps its name";

    details().runPatternCommand(4);
    EXPECT_EQ(patterns().findPattern(copy)->bars, 4);
    details().runPatternCommand(5);
    // Clearing may drop the phrases or just empty them. The empty() test comes first because
    // front() needs an element.
    EXPECT_TRUE(patterns().findPattern(copy)->padPhrases.empty()
                || patterns().findPattern(copy)->padPhrases.front().events.empty());
}

TEST_F(PianoPatternDetailsTest, TheMenuNeedsAnOverlayAndAnEngine)
{
    details().showPatternOptions(); // no overlay: nothing happens
    // The page and the overlay share one parent, with the overlay added last and hidden until the
    // menu opens.
    juce::Component window;
    window.setSize(1280, 500);
    window.addAndMakeVisible(*page);
    ui::DropdownMenuOverlay overlay { theme };
    overlay.setBounds(window.getLocalBounds());
    window.addChildComponent(overlay);
    page->setOptionsMenuOverlay(&overlay);
    details().optionsButton().onClick();
    EXPECT_TRUE(overlay.isMenuOpen());
    overlay.closeMenu();

    // Without an engine the commands have to leave everything alone. patterns() still reads the
    // fixture's own engine, which the page no longer has, so a pattern created there would be
    // counted.
    page->setAuditionEngine(nullptr);
    for (const int id : { 1, 3, 4, 5 })
        details().runPatternCommand(id);
    EXPECT_FALSE(details().renameOverlay().isVisible());
    EXPECT_EQ(patterns().getPatternCount(), 0);
    EXPECT_EQ(details().patternTitleText(), "PATTERN --");
    // Detaches the page without deleting it, since the fixture's unique_ptr owns it.
    window.removeAllChildren();
}

} // namespace
} // namespace nolk::test
