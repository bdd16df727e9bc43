// The PIANO page: the pattern a first note creates, the pad it edits by bank, the notes it
// shows, the writes behind the roll's and the lane's callbacks, its layout and its playhead.
#include "tests/desktop/patterns/PianoWorkspaceFixture.h"

#include "sequencer/realtime/PatternMetrics.h"
#include "tests/support/InProcessGuiTest.h"

namespace nolk::test
{
namespace
{
using Strings = std::vector<juce::String>;

class DesktopPianoWorkspaceTest : public PianoWorkspaceFixture
{
protected:
    // An event of `pad` in the edited pattern of group A, made through the session.
    std::uint64_t addEvent(int pad, std::int64_t tick, int key, int velocity = 100)
    {
        // A fatal assertion cannot be used in a function that returns a value, hence EXPECT. The
        // pattern must exist before its id is read below.
        EXPECT_TRUE(page->ensurePattern());
        sequencer::PadEventDefaults defaults;
        defaults.key = static_cast<std::uint8_t>(key);
        defaults.velocity = static_cast<std::uint8_t>(velocity);
        defaults.lengthTicks = 24;
        // `pad` counts from zero here, unlike the numbers in PadTrackId: index 8 is pad 9.
        return session.addSequencerEvent(sequencer, page->getEditedPatternId(), pad, tick, defaults);
    }
};

TEST_F(DesktopPianoWorkspaceTest, TheFirstNoteCreatesPatternOneAndAnEventOfTheClickedKey)
{
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 0);
    // An id of 0 means that no pattern is being edited yet.
    ASSERT_EQ(page->getEditedPatternId(), 0u);

    clickRoll(96, 62);

    ASSERT_EQ(patterns().getPatternCountForGroup(0), 1);
    const auto* pattern = patterns().findPattern(page->getEditedPatternId());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->name, "PATTERN 1");
    const auto events = eventsOfPad(page->selectedGlobalPadIndex());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].startTick, 96);
    EXPECT_EQ(events[0].key, 62);
    EXPECT_EQ(events[0].velocity, 100);
    EXPECT_EQ(events[0].lengthTicks, 24);
    // Creating the pattern and adding the note fall within one gesture, so there is a single begin
    // and end rather than a pair for each.
    EXPECT_EQ(gestures, (Strings { "begin", "end" }));
    EXPECT_EQ(shownIds(), (std::vector<std::uint64_t> { events[0].eventId }));
}

TEST_F(DesktopPianoWorkspaceTest, BankChoosesThePadWhoseEventsShow)
{
    const auto pad1 = addEvent(0, 0, 60);
    const auto pad9 = addEvent(8, 96, 60);
    // The selection changes in the session only. The page keeps its bank and falls back to the
    // bank's first pad, index 0, rather than following pad 12 out of it.
    ASSERT_TRUE(session.selectPadTrack(domain::PadTrackId(domain::GroupId { 1 }, 12)));
    EXPECT_EQ(page->getPadBankOffset(), 0);
    EXPECT_EQ(page->selectedGlobalPadIndex(), 0) << "pad 12 lies outside the bank 1-8";
    EXPECT_EQ(shownIds(), (std::vector<std::uint64_t> { pad1 }));

    auto* bank = page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::PadBank);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->getButtonText(), "1-8");
    // triggerClick() posts the click as a message, so the button's text and the selection change
    // only once the loop below has run.
    bank->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(bank->getButtonText(), "9-16");
    ASSERT_NE(session.selectedPadTrack(), nullptr);
    // Switching banks selects the first pad of the new bank, although pad 12, selected until now,
    // lies in that bank too.
    EXPECT_EQ(session.selectedPadTrack()->id().padNumber(), 9);
    EXPECT_EQ(shownIds(), (std::vector<std::uint64_t> { pad9 }));
}

TEST_F(DesktopPianoWorkspaceTest, AuditioningAPadOfTheOtherBankSwitchesFirstAndForwardsUnchanged)
{
    std::vector<ui::PadAuditionRequest> forwarded;
    page->onPadAuditionRequested = [this, &forwarded](const ui::PadAuditionRequest& request) {
        // Checked inside the hook because the order is the point: looking at the offset after the
        // call could not tell whether the switch came before or after the forwarding.
        EXPECT_EQ(page->getPadBankOffset(), 8) << "switched before the request goes on";
        forwarded.push_back(request);
    };
    const ui::PadAuditionRequest request { domain::PadTrackId(domain::GroupId { 1 }, 10) };
    page->embeddedPadsWorkspace().onPadAuditionRequested(request);
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].padTrackId, request.padTrackId);
    ASSERT_NE(session.selectedPadTrack(), nullptr);
    // The selection comes from the bank switch, which picks pad 9; the requested pad 10 is only
    // passed on in the request.
    EXPECT_EQ(session.selectedPadTrack()->id().padNumber(), 9);
}

TEST_F(DesktopPianoWorkspaceTest, TimingNoGivesNoSnapButGridLongNotes)
{
    ASSERT_TRUE(page->ensurePattern());
    session.setSequencerPatternTiming(sequencer, page->getEditedPatternId(), sequencer::TimingDivision::NoGrid);
    EXPECT_EQ(roll().getSnapTicks(), 0);
    clickRoll(101, 60);
    const auto events = eventsOfPad(page->selectedGlobalPadIndex());
    ASSERT_EQ(events.size(), 1u);
    // 101 is no multiple of 24, so a snap to a 24-tick grid would have moved the start to 96 or
    // 120. The length still needs a usable value and takes 24 ticks although the snap is 0.
    EXPECT_EQ(events[0].startTick, 101);
    EXPECT_EQ(events[0].lengthTicks, 24);
}

TEST_F(DesktopPianoWorkspaceTest, ARefusedMoveLeavesTheKeyAndAVerticalMoveChangesIt)
{
    const auto id = addEvent(0, 96, 60);
    roll().onMoveNote(id, 800, 64); // beyond the 768-tick pattern
    auto events = eventsOfPad(0);
    ASSERT_EQ(events.size(), 1u);
    // Tick and key stand or fall together: when the new start is refused, the key 64 must not be
    // written on its own.
    EXPECT_EQ(events[0].startTick, 96);
    EXPECT_EQ(events[0].key, 60);

    roll().onMoveNote(id, 96, 64);
    events = eventsOfPad(0);
    EXPECT_EQ(events[0].startTick, 96);
    EXPECT_EQ(events[0].key, 64);

    const auto other = addEvent(0, 600, 60);
    const std::uint64_t ids[] { id, other };
    // The arguments are the ids, their count, the shift in ticks and the shift in keys. Each note
    // is judged by itself: 96 + 200 = 296 fits, so the first moves and its key goes from 64 to 66,
    // while 600 + 200 = 800 lies past 768, so the other keeps both tick and key.
    roll().onMoveNotes(ids, 2, 200, 2); // the second would leave the pattern
    events = eventsOfPad(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].startTick, 296);
    EXPECT_EQ(events[0].key, 66);
    EXPECT_EQ(events[1].startTick, 600);
    EXPECT_EQ(events[1].key, 60);
}

TEST_F(DesktopPianoWorkspaceTest, EditsWriteThroughTheSession)
{
    const auto id = addEvent(0, 96, 60);
    roll().onSetNoteLength(id, 72);
    // Start and length are given as new values, not as shifts: the note ends up at 48 with 120
    // ticks, whatever the call before it set.
    roll().onSetNoteStartAndLength(id, 48, 120);
    const std::uint64_t ids[] { id };
    page->velocityLane().onSetVelocities(ids, 1, 40);
    auto events = eventsOfPad(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].startTick, 48);
    EXPECT_EQ(events[0].lengthTicks, 120);
    EXPECT_EQ(events[0].velocity, 40);
    // The lane shows the new velocity straight after the write, without the message loop being
    // run.
    EXPECT_EQ(page->velocityLane().getGroups().front().velocity, 40);

    roll().onEraseNote(id);
    EXPECT_TRUE(eventsOfPad(0).empty());
    EXPECT_TRUE(roll().getNotes().empty());
}

TEST_F(DesktopPianoWorkspaceTest, ToolbarReadsItsButtonsAndFollowsToolAndZoom)
{
    Strings texts;
    for (const auto& entry : page->pianoToolbar().getButtons())
        texts.push_back(entry.button->getButtonText());
    EXPECT_EQ(texts, (Strings { "DRAW", "ERASE", "SELECT", "MOVE", "LENGTH", "ZOOM 1X", "1-8" }));

    // Both clicks are only queued here; the single loop run below delivers them, and the checks
    // have to wait for it.
    page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Erase)->triggerClick();
    page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Zoom)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(roll().getTool(), ui::sequencer::PianoRollComponent::Tool::ERASE);
    EXPECT_EQ(page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Zoom)->getButtonText(),
              "ZOOM 2X");
    EXPECT_TRUE(page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Erase)->toggledOn);
    EXPECT_FALSE(page->pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Draw)->toggledOn);
    EXPECT_TRUE(gestures.empty()) << "tool and zoom change no model";
}

TEST_F(DesktopPianoWorkspaceTest, VelocityLaneTakesItsHeightFromTheRoll)
{
    struct Case
    {
        int pageHeight;
        int rollHeight, laneHeight;
    };
    // At 500 px the roll and the lane share the height as 290 and 132. At 200 px the lane still
    // gets 130 and the roll shrinks to nothing, so the lane's height does not depend on the roll
    // having any.
    for (const auto& c : { Case { 500, 290, 132 }, Case { 200, 0, 130 } })
    {
        page->setSize(1280, c.pageHeight);
        // The toggle flips the state, so it is clicked only while the lane is hidden; in the
        // second round a click would close the lane opened in the first.
        if (!page->isVelocityLaneVisible())
            page->velocityToggle().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        ASSERT_TRUE(page->isVelocityLaneVisible());
        EXPECT_EQ(roll().getHeight(), c.rollHeight) << c.pageHeight;
        EXPECT_EQ(page->velocityLane().getHeight(), c.laneHeight) << c.pageHeight;
        EXPECT_TRUE(page->velocityToggle().laneShown);
        EXPECT_EQ(page->velocityLane().getX(), roll().getX()) << "stems under the note starts";
        EXPECT_EQ(page->velocityLane().getWidth(), roll().getWidth());
        // Equal left edges, widths and scales together put a tick at the same x in both
        // components.
        EXPECT_DOUBLE_EQ(page->velocityLane().getPixelsPerTick(), roll().pixelsPerTick());
    }
    page->velocityToggle().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(page->velocityLane().isVisible());
}

TEST_F(DesktopPianoWorkspaceTest, PlayheadWrapsIntoThePatternAndNeedsAnActiveShownPage)
{
    struct Case
    {
        double tick;
        double shown;
    };
    // The result lies from 0 up to but not including 768. 3.5 * 384 = 1344 wraps to 1344 - 768 =
    // 576, -192 is raised to 768 - 192 = 576, and 768 itself becomes 0.
    for (const auto& c : { Case { 3.5 * 384, 576.0 }, Case { 100.0, 100.0 }, Case { -192.0, 576.0 }, Case { 768.0, 0.0 } })
        EXPECT_DOUBLE_EQ(desktop::DesktopPianoWorkspace::wrapPlayheadTick(c.tick, 768), c.shown) << c.tick;

}

// The display-rate playhead needs a shown page: these cases run on the private display.
class PianoPlayheadAttachmentTest : public PianoWorkspaceFixture
{
public:
    // The class derives from the piano fixture and not from InProcessGuiTest, so the display's
    // suite set-up and tear-down are called by hand.
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }
};

TEST_F(PianoPlayheadAttachmentTest, TheAttachmentLivesWhileActiveShownAndWithAnEngine)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty());
    EXPECT_FALSE(page->hasPlayheadAttachment()) << "not on screen yet";
    juce::Component window;
    window.setBounds(0, 0, 1280, 500);
    // The page is hidden before it joins the window and shown only once the window is on the
    // desktop, so the attachment has to come from the page itself becoming visible.
    page->setVisible(false);
    window.addChildComponent(*page);
    window.addToDesktop(0);
    window.setVisible(true);
    page->setVisible(true); // as the host shows its page
    EXPECT_TRUE(page->hasPlayheadAttachment());
    page->setUiActive(false);
    EXPECT_FALSE(page->hasPlayheadAttachment());
    // Made active again so that, in the next step, the missing engine is the only reason for the
    // attachment to go.
    page->setUiActive(true);
    EXPECT_TRUE(page->hasPlayheadAttachment());
    page->setAuditionEngine(nullptr);
    EXPECT_FALSE(page->hasPlayheadAttachment());
    EXPECT_FALSE(roll().isPlayheadShown());
    // The window is local and the page belongs to the fixture, so the page is taken out before the
    // window is destroyed; removing a child does not delete it.
    window.removeChildComponent(page.get());
}

} // namespace
} // namespace nolk::test
