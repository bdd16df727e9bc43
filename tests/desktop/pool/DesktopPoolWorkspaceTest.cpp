// The POOL page in a real window on the private display: which sequences it lists and how it
// labels cards, the columns' scrolling by wheel and by the scroll strip, presses on half-hidden
// cards, the 5 px drag start with its image and descriptions, and the card miniatures.
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/pool/DesktopPoolWorkspace.h"
#include "desktop/pool/PoolCardNotes.h"
#include "desktop/pool/PoolWorkspaceGeometry.h"
#include "desktop/timeline/SequenceDragInfo.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/sequencer/PatternEngineTestAccess.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/RepaintAreas.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::test
{
namespace
{

// A parent that lets the page drag, and keeps what the last drag carried and showed.
class PoolDragHost final : public juce::Component, public juce::DragAndDropContainer
{
public:
    // JUCE calls this once for a drag, after the drag image has become a child of this container,
    // so the image can be measured here.
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override
    {
        ++started;
        lastDescription = details.description;
        // The page is the drag's source and the only other child, so the child that remains is the
        // drag image. A further component added to this host would be measured in its place if it
        // came later in the child order.
        for (auto* child : getChildren())
            if (child != details.sourceComponent.get())
                imageSize = child->getBounds().withZeroOrigin();
    }
    int started = 0;
    juce::var lastDescription;
    juce::Rectangle<int> imageSize;
};

// Each test gets a page over its own engine and project session, driven by real pointer input
// through the window. Most tests edit the engine directly and then sync the page. The helpers have
// to be public: the case table's lambdas reach them through a reference to this class, which
// protected access from a test's derived class would not allow.
class DesktopPoolWorkspaceTest : public InProcessGuiTest
{
public:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 1280, 420));
        host.setBounds(window->getLocalBounds());
        window->addAndMakeVisible(host);
        page = std::make_unique<desktop::DesktopPoolWorkspace>(theme, session);
        page->setBounds(host.getLocalBounds());
        host.addAndMakeVisible(*page);
        // The page reads its patterns and sequences from this engine; with a null engine it lists
        // no patterns and falls back to default labels.
        page->setAuditionEngine(engine.get());
        input = std::make_unique<PeerInput>(*window);
    }

    // Takes things down from the outside in: the input refers to the window, and the page and host
    // are unhooked from their parents before the page and the window are destroyed. The engine,
    // session and theme the page was given are still alive at that point.
    void TearDown() override
    {
        input.reset();
        host.removeAllChildren();
        page.reset();
        window->removeAllChildren();
        window.reset();
    }

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    sequencer::SequencerSequenceEngine& sequences() { return engine->sequencerSequenceEngine(); }

    // Makes a pattern with a single event and returns its id. The pad index counts through all
    // groups, 16 pads to a group, so a pattern of group 1 starts at pad 16 and pad 33 is the
    // second pad of group 2.
    std::uint64_t patternWithEvent(int group, const juce::String& name, int pad, std::int64_t tick, std::int64_t length)
    {
        const auto id = patterns().createPattern(group, name);
        sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = length;
        patterns().addEvent(id, pad, tick, defaults);
        return id;
    }

    // The numbers of the sequences that have a card, in the page's order; those the pool hides are
    // missing.
    std::vector<int> listedSequences() const
    {
        std::vector<int> numbers;
        for (const auto& item : page->sequenceItems())
            numbers.push_back(item.sequenceNumber);
        return numbers;
    }

    // Adding the page's position within the host is enough, because the host fills the window from
    // its origin.
    juce::Point<float> inWindow(juce::Point<int> pagePoint) const { return (pagePoint + page->getPosition()).toFloat(); }

    ui::ThemeSettings theme;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<TestWindow> window;
    PoolDragHost host;
    std::unique_ptr<desktop::DesktopPoolWorkspace> page;
    std::unique_ptr<PeerInput> input;
};

// An edit of one pattern repaints the cards that show it, its own and its sequence's; one that
// leaves every card as it was repaints nothing.
TEST_F(DesktopPoolWorkspaceTest, AnEditRepaintsTheCardsThatShowItOnly)
{
    // Sends the session's edits to the same engine the page reads, so that both see one state.
    runtime::EngineSessionSequencer sequencer { *engine };
    const auto edited = patternWithEvent(0, "EDITED", 0, 0, 24);
    patternWithEvent(1, "OTHER", 16, 0, 24);
    // The first edit puts the pattern in the playing sequence, whose card the pool then lists.
    session.addSequencerEvent(sequencer, edited, 0, 48, sequencer::PadEventDefaults {});
    // No sync call precedes this: an edit made through the session reaches the page by itself,
    // unlike the direct engine edits of the other tests.
    ASSERT_EQ(page->sequenceItems().size(), 1u);
    const auto sequenceCard = page->sequenceItems().front().bounds;
    const auto editedCard = [&] {
        for (const auto& item : page->patternItems())
            if (item.patternId == edited)
                return item.bounds;
        return juce::Rectangle<int>();
    }();
    // Attached only now, so that the repaints of the setup edits are not counted. The card bounds
    // were copied before that and stay valid because the next event adds no card and moves none.
    auto& repaints = RepaintAreas::attachTo(*page);

    session.addSequencerEvent(sequencer, edited, 0, 96, sequencer::PadEventDefaults {});
    EXPECT_TRUE(repaints.reaches(editedCard)) << "the edited card did not repaint";
    // The card of OTHER lies outside both rectangles, so a repaint of the whole page or of the
    // wrong column fails here.
    EXPECT_TRUE(repaints.allWithin({ editedCard, sequenceCard }));

    // Drops what the event edit asked for, leaving only the tempo change to be judged.
    repaints.requested.clear();
    session.setSequencerTempoBpm(sequencer, 97.0);
    EXPECT_TRUE(repaints.requested.empty());
}

TEST_F(DesktopPoolWorkspaceTest, OnlyTouchedSequencesAreListedUnderTheirLabels)
{
    struct Case
    {
        const char* what;
        // Takes the test as an argument, so the lambdas in the table need no capture and each
        // works on the engine of the running test.
        std::function<void(DesktopPoolWorkspaceTest&)> change;
        bool listed;
        // The label is expected whether or not the sequence is listed: a hidden one can still be
        // asked for its label.
        const char* label;
    };
    // Every row changes sequence 3 alone. A name equal to the default label, whatever its case,
    // does not count as a change, while \" verse \" does and is shown trimmed and upper-cased.
    const std::vector<Case> cases {
        { "untouched", [](auto&) {}, false, "SEQUENCE 3" },
        { "its own default name in lower case", [](auto& t) { t.sequences().setSequenceName(3, "sequence 3"); }, false,
          "SEQUENCE 3" },
        { "another name", [](auto& t) { t.sequences().setSequenceName(3, " verse "); }, true, "VERSE" },
        { "bars 3", [](auto& t) { t.sequences().setSequenceBars(t.patterns(), 3, 3); }, true, "SEQUENCE 3" },
        { "tempo 120.01", [](auto& t) { t.sequences().setSequenceTempo(3, 120.01); }, true, "SEQUENCE 3" },
        { "3/4", [](auto& t) { t.sequences().setSequenceSignature(3, 3, 4); }, true, "SEQUENCE 3" },
        { "one pattern slot",
          [](auto& t) {
              const auto id = t.patterns().createPattern(0, "");
              // A failed assertion leaves only this lambda; the loop then goes on and reports the
              // row by its name.
              ASSERT_TRUE(t.sequences().addPatternClipToGroup(t.patterns(), 3, 0, id, 0));
          },
          true, "SEQUENCE 3" },
    };
    for (const auto& c : cases)
    {
        // Every row starts from an emptied engine with three fresh sequences, so number 3 exists
        // and carries nothing over from the row before.
        sequences().clear();
        patterns().clear();
        for (int i = 0; i < 3; ++i)
            sequences().createSequence("");
        // Checked before the change as well, so a card seen afterwards can only come from the
        // row's own edit.
        page->syncFromSequencerState();
        EXPECT_TRUE(page->sequenceItems().empty()) << "untouched slots are hidden";
        c.change(*this);
        page->syncFromSequencerState();
        EXPECT_EQ(listedSequences(), c.listed ? std::vector<int> { 3 } : std::vector<int> {}) << c.what;
        EXPECT_EQ(page->sequenceLabel(3), c.label) << c.what;
        // One sequence card is 76 px high and no gap is counted after the last card, so a single
        // card gives exactly 76.
        EXPECT_EQ(page->sequenceContentHeight(), c.listed ? 76 : 0) << c.what;
    }
}

TEST_F(DesktopPoolWorkspaceTest, PatternLabelsAndLengthsReadLikeTheirCards)
{
    // Default labels count within a group. The third pattern is the first of its group and would
    // read PATTERN 1 by default, so PATTERN 2 can only come from its stored name.
    const auto first = patterns().createPattern(0, "");
    const auto second = patterns().createPattern(0, "pattern 2");
    const auto third = patterns().createPattern(1, "pattern 2");
    EXPECT_EQ(page->patternLabel(first), "PATTERN 1");
    EXPECT_EQ(page->patternLabel(second), "PATTERN 2") << "its default label";
    EXPECT_EQ(page->patternLabel(third), "PATTERN 2") << "the first of group B shows its name upper-cased";
    // An unknown id is no error: it reads as a bare PATTERN of one bar.
    EXPECT_EQ(page->patternLabel(999), "PATTERN");
    EXPECT_EQ(page->patternBars(999), 1);

    // A 3/4 sequence of 2 bars holding a 4-bar pattern is 4 of its bars long.
    ASSERT_TRUE(patterns().setPatternBars(first, 4));
    const auto number = sequences().createSequence("");
    ASSERT_TRUE(sequences().setSequenceSignature(number, 3, 4));
    ASSERT_TRUE(sequences().addPatternClipToGroup(patterns(), number, 0, first, 0));
    sequences().findSequence(number)->bars = 2; // its stored length, whatever the placement asked for
    // The placed pattern outlasts the stored 2 bars and decides the length. Its bars are counted
    // as bars of the sequence: by 4/4 ticks it would take 4 x 384 = 1536, which at 288 ticks to a
    // 3/4 bar would reach into a sixth bar.
    EXPECT_EQ(page->sequenceBars(number), 4);
    EXPECT_EQ(page->sequenceBars(77), 1);

    // Takes effect at once: the cards are gone without a sync, and labels no longer look up stored
    // names.
    page->setAuditionEngine(nullptr);
    EXPECT_TRUE(page->patternItems().empty());
    EXPECT_EQ(page->patternLabel(first), "PATTERN");
    EXPECT_EQ(page->sequenceLabel(number), "SEQUENCE " + juce::String(static_cast<int>(number)))
        << "without an engine a sequence reads as its default label";
}

TEST_F(DesktopPoolWorkspaceTest, AColumnScrollsByWheelAndStripWithinItsContent)
{
    // A page 184 high gives columns whose inner height is 100: a list viewport of 78.
    page->setBounds(0, 0, 1280, 184);
    for (int i = 0; i < 3; ++i)
        patternWithEvent(0, "", 0, 0, 96);
    page->syncFromSequencerState();
    ASSERT_EQ(desktop::poolColumnInnerHeight(page->groupColumnBounds(0)), 100);
    // Three cards of 74 px with two gaps of 8 px: 3 x 74 + 2 x 8 = 238. Less the 78 px viewport,
    // that leaves 160 px to scroll.
    EXPECT_EQ(page->groupContentHeight(0), 238);
    EXPECT_EQ(page->maxGroupScroll(0), 160);

    // Asks for more than there is; the offset stops at the maximum of 160.
    page->scrollGroupTo(0, 500);
    EXPECT_EQ(page->groupScrollOffset(0), 160);
    const auto content = page->groupContentBounds(0);
    input->wheel(inWindow(content.getCentre()), 1.0f);
    // One wheel step moves the column by 92 px: 160 - 92 = 68. The next would reach -24 and is
    // held at 0.
    EXPECT_EQ(page->groupScrollOffset(0), 68);
    input->wheel(inWindow(content.getCentre()), 1.0f);
    EXPECT_EQ(page->groupScrollOffset(0), 0) << "never below 0";
    EXPECT_EQ(page->groupScrollOffset(1), 0);

    // A card scrolled half out of view is hit only where it shows.
    page->scrollGroupTo(0, 41);
    // Scrolled by 41 px, the first card starts 41 px above the viewport and shows only its last 33
    // px. Both presses below fall inside the card's bounds, and only the second falls inside the
    // viewport.
    const auto viewport = page->groupViewportBounds(0);
    const auto& card = page->patternItems().front();
    ASSERT_LT(card.bounds.getY(), viewport.getY());
    input->press(inWindow({ card.bounds.getCentreX(), viewport.getY() - 4 }));
    EXPECT_FALSE(page->showsFloatingCard()) << "the hidden part of the card";
    input->release(inWindow({ card.bounds.getCentreX(), viewport.getY() - 4 }));
    input->press(inWindow({ card.bounds.getCentreX(), viewport.getY() + 4 }));
    EXPECT_TRUE(page->showsFloatingCard()) << "the shown part";
    input->release(inWindow({ card.bounds.getCentreX(), viewport.getY() + 4 }));
    EXPECT_FALSE(page->showsFloatingCard());

    // The scroll strip right of the cards drag-scrolls the column: up moves the content up.
    const juce::Point<int> strip { content.getRight() - 4, content.getCentreY() };
    // Makes sure the press lands on the strip: the point is within the content bounds but outside
    // the viewport that holds the cards.
    ASSERT_FALSE(viewport.contains(strip));
    input->press(inWindow(strip));
    input->dragTo(inWindow(strip - juce::Point<int> { 0, 30 }));
    // The strip scrolls one pixel for each pixel dragged, from the offset at the press: 41 + 30 =
    // 71. Dragging 300 px would give 341 and stops at 160.
    EXPECT_EQ(page->groupScrollOffset(0), 71);
    input->dragTo(inWindow(strip - juce::Point<int> { 0, 300 }));
    EXPECT_EQ(page->groupScrollOffset(0), 160);
    input->release(inWindow(strip - juce::Point<int> { 0, 300 }));
    // The strip's drag must not be taken for a card's.
    EXPECT_EQ(host.started, 0);
}

TEST_F(DesktopPoolWorkspaceTest, APatternCardDragsFromFivePixelsWithItsDescription)
{
    const auto id = patternWithEvent(2, "kick", 33, 96, 24);
    page->syncFromSequencerState();
    ASSERT_EQ(page->patternItems().size(), 1u);
    const auto card = page->patternItems().front().bounds;
    const auto start = inWindow(card.getCentre());
    input->press(start);
    input->dragTo(start + juce::Point<float>(0.0f, 4.0f));
    EXPECT_TRUE(page->showsFloatingCard()) << "4 px: the floating card";
    EXPECT_EQ(host.started, 0);
    // The distance is measured diagonally: 3 px across and 4 px down make exactly 5, although
    // neither axis reaches 5 alone, and exactly 5 is enough.
    input->dragTo(start + juce::Point<float>(3.0f, 4.0f));
    EXPECT_EQ(host.started, 1);
    EXPECT_FALSE(page->showsFloatingCard()) << "the drag image took over";
    EXPECT_EQ(host.imageSize, card.withZeroOrigin());
    input->dragTo(start + juce::Point<float>(40.0f, 40.0f));
    EXPECT_EQ(host.started, 1) << "once per press";
    input->release(start + juce::Point<float>(40.0f, 40.0f));
    // Lets the messages queued by the release run before the test goes on to delete the pattern.
    pumpPendingMessages();

    auto* object = host.lastDescription.getDynamicObject();
    ASSERT_NE(object, nullptr);
    juce::StringArray keys;
    // A dynamic object keeps its properties in the order they were set, so the joined string
    // checks the order of the keys as well as their names.
    for (const auto& property : object->getProperties())
        keys.add(property.name.toString());
    EXPECT_EQ(keys.joinIntoString(","),
              "type,patternId,name,bars,signatureNumerator,signatureDenominator,groupIndex,notes");
    const auto info = desktop::patternDragInfoFromDescription(host.lastDescription);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->patternId, id);
    EXPECT_EQ(info->name, "KICK");
    EXPECT_EQ(info->groupIndex, 2);
    // Start tick, length and row of the one event. The row counts within the group: pad 33 less
    // the 32 pads of groups 0 and 1 is 1.
    EXPECT_EQ(info->notes, (std::vector<desktop::PatternPreviewNote> { { 96, 24, 1 } }));

    // Deleted before the drag: only the first four keys, which the reader turns down.
    ASSERT_TRUE(patterns().deletePattern(id));
    auto orphan = page->patternDragDescription(id);
    keys.clear();
    for (const auto& property : orphan.getDynamicObject()->getProperties())
        keys.add(property.name.toString());
    EXPECT_EQ(keys.joinIntoString(","), "type,patternId,name,bars");
    EXPECT_EQ(orphan["name"].toString(), "PATTERN");
    EXPECT_EQ(static_cast<int>(orphan["bars"]), 1);
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(orphan));
}

TEST_F(DesktopPoolWorkspaceTest, ASequenceCardDragsItsNumberNameBarsAndSignature)
{
    const auto id = patternWithEvent(0, "", 0, 0, 96);
    const auto number = sequences().createSequence("verse");
    ASSERT_TRUE(sequences().setSequenceSignature(number, 6, 8));
    ASSERT_TRUE(sequences().addPatternClipToGroup(patterns(), number, 0, id, 0));
    page->syncFromSequencerState();
    ASSERT_EQ(page->sequenceItems().size(), 1u);
    const auto start = inWindow(page->sequenceItems().front().bounds.getCentre());
    input->press(start);
    // Five pixels to the left alone also start the drag, so the direction does not matter.
    input->dragTo(start + juce::Point<float>(-5.0f, 0.0f));
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(host.imageSize, juce::Rectangle<int>(0, 0, page->sequenceItems().front().bounds.getWidth(), 76));
    input->release(start + juce::Point<float>(-5.0f, 0.0f));
    pumpPendingMessages();

    const auto info = desktop::sequenceDragInfoFromDescription(host.lastDescription);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sequenceNumber, number);
    EXPECT_EQ(info->name, "VERSE");
    // Compared with the page's own count, so the test does not depend on how far the placement
    // extended the sequence.
    EXPECT_EQ(info->bars, page->sequenceBars(number));
    EXPECT_EQ(info->signatureNumerator, 6);
    EXPECT_EQ(info->signatureDenominator, 8);

    // A sequence gone meanwhile reads as 4/4.
    const auto gone = desktop::sequenceDragInfoFromDescription(page->sequenceDragDescription(42));
    // Unlike a deleted pattern's description, that of a missing sequence is still accepted by its
    // reader, with the default label as its name.
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->name, "SEQUENCE 42");
    EXPECT_EQ(gone->signatureNumerator, 4);
    EXPECT_EQ(gone->signatureDenominator, 4);
}

TEST_F(DesktopPoolWorkspaceTest, CardNotesAreATickWideAtLeastAndStopAtThePatternEnd)
{
    // One 4/4 bar (384 ticks) drawn 384 px wide: a pixel per tick.
    const auto id = patterns().createPattern(0, "");
    ASSERT_TRUE(patterns().setPatternBars(id, 1));
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 24;
    patterns().addEvent(id, 0, 100, defaults);
    patterns().addEvent(id, 1, 300, defaults);
    // Lengths the editors never make, set on the record itself.
    auto& edited = sequencer::SequencerPatternEngineTestAccess::pattern(patterns(), id);
    // The indices below rely on one phrase per pad used, here pads 0 and 1.
    ASSERT_EQ(edited.padPhrases.size(), 2u);
    // The two extremes: an event with no length, and one far longer than the 384 ticks of the
    // pattern.
    edited.padPhrases[0].events.at(0).lengthTicks = 0;
    edited.padPhrases[1].events.at(0).lengthTicks = 5000;
    const auto* pattern = &edited;

    const auto notes = desktop::poolPatternNoteRectangles(*pattern, { 0, 0, 384, 40 });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].getX(), 100);
    EXPECT_EQ(notes[0].getWidth(), 4) << "one tick, drawn at least 4 wide";
    EXPECT_EQ(notes[1].getX(), 300);
    // The length is limited to 384 ticks but not cut at the pattern's end, so this rectangle
    // reaches x = 682, well past the 384 px area. Whoever draws it has to clip it, which the image
    // below checks.
    EXPECT_EQ(notes[1].getRight(), 300 + 384 - 2) << "the whole pattern length, less the 2 px gap";

    // On an image: the card of the zero-length event shows it, and nothing right of it.
    page->setBounds(0, 0, 1280, 420);
    page->syncFromSequencerState();
    const juce::Rectangle<int> cardArea { 0, 0, 400, 74 };
    const auto image = page->createPatternDragImage(id, 0, cardArea);
    ASSERT_EQ(image.getBounds(), cardArea);
    // The note area within the card: 8 px in from either side of 400 leaves 384, again a pixel per
    // tick.
    const juce::Rectangle<int> miniature { 8, 21, 384, 34 };
    const auto onPattern = desktop::poolPatternNoteRectangles(*pattern, miniature);
    const auto first = onPattern[0];
    EXPECT_EQ(first.getWidth(), 4);
    // The note covers x 108 to 111, and the second sample is taken at 114. Colours are compared
    // with each other and not with fixed values, so the test holds under another theme.
    const auto noteColour = image.getPixelAt(first.getCentreX(), first.getCentreY());
    const auto besideColour = image.getPixelAt(first.getRight() + 2, first.getCentreY());
    EXPECT_NE(noteColour, besideColour) << "the note stands out from the card";
    // The long note fills its row up to the miniature's right edge, and stops there.
    const auto last = onPattern[1];
    // The long note starts at x = 308. Its colour at 310 must be found again at 390, just inside
    // the miniature's right edge at 392, and no longer at 393.
    EXPECT_EQ(image.getPixelAt(miniature.getRight() - 2, last.getCentreY()), image.getPixelAt(last.getX() + 2, last.getCentreY()));
    EXPECT_NE(image.getPixelAt(miniature.getRight() + 1, last.getCentreY()), image.getPixelAt(last.getX() + 2, last.getCentreY()));

    // Sequence cards: a zero-length event drawn at least 3 wide.
    const auto number = sequences().createSequence("");
    ASSERT_TRUE(sequences().addPatternClipToGroup(patterns(), number, 0, id, 0));
    const auto* sequence = sequences().findSequence(number);
    // Taken from the engine, since the scale of the card's notes depends on the whole sequence's
    // length and not on the pattern's.
    const auto length = sequences().getSequenceLengthTicks(patterns(), number);
    const auto sequenceNotes = desktop::poolSequenceNoteRectangles(patterns(), *sequence, length, { 0, 0, 200, 29 });
    ASSERT_EQ(sequenceNotes.size(), 2u);
    // Even at 384 ticks over 200 px a tick is about half a pixel, so the 3 px are the minimum
    // width at work.
    EXPECT_EQ(sequenceNotes[0].bounds.getWidth(), 3);
    // Here the rectangle itself must end within the area, unlike the pattern card's, which runs
    // past it.
    EXPECT_LE(sequenceNotes[1].bounds.getRight(), 200);
}

} // namespace
} // namespace nolk::test
