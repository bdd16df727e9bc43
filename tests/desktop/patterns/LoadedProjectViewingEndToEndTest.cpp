// The real application with a fresh home on a private 1280 x 720 display, on a package in which
// group A has PATTERN 1 (1 bar, pad 1 on every beat) and PATTERN 2 (2 bars, pad 2 every half
// bar), SEQUENCE 1's lane A holds PATTERN 2 and PATTERN 2 is the current pattern; saved with the
// pattern, SEQUENCE 1 or the song as what PLAY plays, and opened with File > Load Recent after a
// start. STEPS shows PATTERN 2, the SEQUENCE page draws lane A as one 2-bar card, and a save keeps
// it; showing every page (and the song alone) leaves the title without " *", and Ctrl+Q then
// quits without asking to save (SEQUENCE only where its sequence already plays: showing it makes
// that sequence the playback target).
#include "tests/desktop/ApplicationHeaderTitle.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/SequencePageWindowGeometry.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/ImageComparison.h"

#include "domain/PlaybackTarget.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/pages/DesktopPages.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using ShownPage = nolk::desktop::Page;
using nolk::domain::PlaybackTarget;
using Role = nolk::ui::ThemeColourRole;
using Lane = std::vector<std::pair<juce::String, std::int64_t>>;

const juce::String projectName { "SEQUENCE SET" };
const juce::Colour laneGroupA { 42, 207, 190 };

// Lane A of sequence 1 in a saved package: the names of its patterns with their start ticks.
std::optional<Lane> savedLaneA(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    const auto* sequence = engine->sequencerSequenceEngine().findSequence(1);
    if (sequence == nullptr)
        return std::nullopt;
    Lane lane;
    for (const auto& slot : sequence->patternSlots)
        if (slot.groupIndex == 0)
            if (const auto* pattern = engine->sequencerPatternEngine().findPattern(slot.patternId))
                lane.emplace_back(pattern->name, slot.startTick);
    return lane;
}

// The nearest any pixel of the area comes to the colour.
int nearestTo(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour)
{
    int best = 1000;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::min(best, colourDistance(shot.getPixelAt(x, y), colour));
    return best;
}

struct SavedTarget
{
    const char* name;
    PlaybackTarget target;
};

class LoadedProjectViewingEndToEndTest : public ::testing::TestWithParam<SavedTarget>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        SeedingSession seed;
        auto& patterns = seed.patterns();
        nolk::sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = 48;
        const auto first = patterns.createPattern(0, "PATTERN 1");
        const auto second = patterns.createPattern(0, "PATTERN 2");
        ASSERT_TRUE(patterns.setPatternBars(first, 1));
        ASSERT_TRUE(patterns.setPatternBars(second, 2));
        for (int beat = 0; beat < 4; ++beat)
        {
            patterns.addEvent(first, 0, beat * 96, defaults);
            patterns.addEvent(second, 1, beat * 192, defaults);
        }
        // A new engine holds SEQUENCE 1, empty.
        auto& sequences = seed.engine->sequencerSequenceEngine();
        ASSERT_TRUE(sequences.hasSequence(1));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, 1, 0, second, 0));
        ASSERT_TRUE(seed.engine->setSequencerPlaybackSequenceNumber(1));
        ASSERT_TRUE(seed.engine->setSequencerActivePatternId(second));
        ASSERT_NE(seed.arrangement().createSequenceBlockFromSequence(patterns, sequences, 1, 0), 0u);
        package = app.seedPackage(seed.project(GetParam().target), projectName, {});
        ASSERT_TRUE(package.isDirectory());
        ASSERT_EQ(savedLaneA(package), (Lane { { "PATTERN 2", 0 } }));

        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        title.emplace(app.content());
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(app.content().withZeroOrigin(), 0.5f, false);
        modeBar = metrics.modeBar + app.content().getPosition();
        pageButtons = metrics.pageButtons;
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
        ASSERT_TRUE(waitUntil([&] { return title->shows(app.capture(), projectName); }, 60s))
            << "the header never showed the loaded project's name alone";
    }

    juce::Rectangle<int> pageButton(ShownPage page) const
    {
        const auto button = pageButtons[static_cast<std::size_t>(page)];
        return { modeBar.getX() + button.getX(), modeBar.getY(), button.getWidth(), modeBar.getHeight() };
    }

    // Clicks the page's button until the mode bar draws it chosen, in the accent.
    bool showPage(ShownPage page) const
    {
        const auto button = pageButton(page);
        return app.clickUntil(button.getCentre(), [&] {
            return waitUntil([&] { return countNear(app.capture(), button, role(Role::accent), 40) > 20; }, 2s);
        });
    }

    // The title after the page had the time to mark the project changed (the header reads the
    // flag 30 times a second): " *" never appears, and the name alone shows.
    bool titleStaysClean() const
    {
        if (waitUntil([&] { return title->shows(app.capture(), projectName + " *"); }, 700ms))
            return false;
        return title->shows(app.capture(), projectName);
    }

    ApplicationUnderTest app { {} };
    juce::File package;
    std::optional<ApplicationHeaderTitle> title;
    juce::Rectangle<int> modeBar;
    std::array<juce::Rectangle<int>, 8> pageButtons {};
};

TEST_P(LoadedProjectViewingEndToEndTest, StepsShowsTheCurrentPatternAndTheSequenceLaneKeepsItsOwn)
{
    // STEPS: PATTERN 2's pad 2 on steps 1 and 9; PATTERN 1's pad 1 on step 5 stays dark.
    ASSERT_TRUE(showPage(ShownPage::STEPS)) << "the STEPS page never showed";
    const auto steps = StepsPageGeometry::inContent(app.content());
    const auto accent = role(Role::accent);
    const auto lit = [&](const juce::Image& shot, int row, int column) {
        const auto dark = shot.getPixelAt(steps.cell(7, 15).getCentreX(), steps.cell(7, 15).getCentreY());
        const auto cell = steps.cell(row, column).getCentre();
        return colourDistance(shot.getPixelAt(cell.x, cell.y), accent) < colourDistance(dark, accent) - 40;
    };
    const bool shown = waitUntil([&] {
        const auto now = app.capture();
        return lit(now, 1, 0) && lit(now, 1, 8);
    }, 30s);
    auto shot = app.screenshot("viewing-steps-" + juce::String(GetParam().name) + ".png");
    EXPECT_TRUE(shown) << "STEPS does not show PATTERN 2's steps";
    EXPECT_FALSE(lit(shot, 0, 4)) << "STEPS shows PATTERN 1";

    // SEQUENCE: lane A is one card over both bars, with no second card starting at bar 2.
    ASSERT_TRUE(showPage(ShownPage::SEQUENCE)) << "the SEQUENCE page never showed";
    const auto sequence = SequencePageWindowGeometry::inContent(app.content());
    const auto edgeAt = [](juce::Rectangle<int> card) {
        return juce::Rectangle<int> { card.getX() - 1, card.getCentreY() - 2, 3, 5 };
    };
    const auto wholeCard = edgeAt(sequence.slotCard(0, 0, 768, 384, 768));
    const auto secondBar = edgeAt(sequence.slotCard(0, 384, 384, 384, 768));
    const bool drawn = waitUntil([&] { return nearestTo(app.capture(), wholeCard, laneGroupA) <= 60; }, 30s);
    shot = app.screenshot("viewing-sequence-" + juce::String(GetParam().name) + ".png");
    EXPECT_TRUE(drawn) << "no card starts lane A";
    EXPECT_GT(nearestTo(shot, secondBar, laneGroupA), 100) << "a card starts lane A's second bar";

    // Saved, lane A still holds PATTERN 2 alone.
    ASSERT_TRUE(app.saveInPlace(package)) << "Ctrl+S wrote nothing";
    EXPECT_EQ(savedLaneA(package), (Lane { { "PATTERN 2", 0 } }));
}

TEST_P(LoadedProjectViewingEndToEndTest, ShowingEveryPageLeavesTheProjectUnchanged)
{
    // Showing SEQUENCE makes its sequence what PLAY plays: nothing changes when that sequence
    // already plays, and with the pattern or the song as the target it is an edit of the target.
    const bool sequencePlays = GetParam().target.isSequence();
    for (const auto page : { ShownPage::STEPS, ShownPage::PIANO, ShownPage::SEQUENCE, ShownPage::POOL, ShownPage::MIXER, ShownPage::LIVE,
                             ShownPage::BROWSER, ShownPage::PADS })
    {
        if (page == ShownPage::SEQUENCE && !sequencePlays)
            continue;
        const auto name = nolk::desktop::pageTitle(page);
        ASSERT_TRUE(showPage(page)) << name << " never showed";
        EXPECT_TRUE(titleStaysClean()) << "the title changed on " << name;
        app.screenshot("viewing-every-page-" + juce::String(GetParam().name) + "-" + name.toLowerCase() + ".png");
    }
    // The song alone, the lower workspace hidden and shown again (View > Toggle Workspace's key).
    const auto lower = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(app.content().withZeroOrigin(), 0.5f, false).lowerPane
                       + app.content().getPosition();
    const auto before = app.capture().getClippedImage(lower);
    const auto changedInLower = [&] { return changedPixels(app.capture().getClippedImage(lower), before, before.getBounds()); };
    ASSERT_TRUE(app.pressInMainWindow("equal"));
    ASSERT_TRUE(waitUntil([&] { return changedInLower() > 1000; }, 30s))
        << "the song timeline did not take the lower workspace's place";
    EXPECT_TRUE(titleStaysClean()) << "the title changed on the song alone";
    app.screenshot("viewing-every-page-" + juce::String(GetParam().name) + "-song.png");
    ASSERT_TRUE(app.pressInMainWindow("equal"));
    ASSERT_TRUE(waitUntil([&] { return changedInLower() < 100; }, 30s)) << "the PADS page did not come back";
    EXPECT_TRUE(titleStaysClean()) << "the title changed with the lower workspace back";

    // Nothing to save: Ctrl+Q quits at once, without the unsaved-changes question.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+q"));
    EXPECT_EQ(app.waitForExit(60s), std::optional<int> { 0 }) << "Ctrl+Q asked about unsaved changes";
}

INSTANTIATE_TEST_SUITE_P(Targets, LoadedProjectViewingEndToEndTest,
                         ::testing::Values(SavedTarget { "pattern", PlaybackTarget::pattern() },
                                           SavedTarget { "sequence", PlaybackTarget::sequence(*nolk::domain::SequenceNumber::from(1)) },
                                           SavedTarget { "song", PlaybackTarget::song() }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
