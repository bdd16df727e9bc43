/*
 * Drives the lower workspace host through page changes, hiding, engine swaps, resizes and session
 * events, and checks which workspaces, strips and meters react. Choosing a page decides three
 * things together: which workspace is visible, which one is UI-active, and whether the strips and
 * their meter timer run. Several tests first put the host into a wrong state by hand and then look
 * at whether an action repairs it, which shows if a refresh took place. Engines are local to a
 * test while the host belongs to the fixture, so an engine has to be detached before the test
 * ends.
 */
#include "LowerWorkspaceHostFixture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/PlaybackTarget.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include <functional>

namespace nolk::test
{
namespace
{
using desktop::Page;

class DesktopLowerWorkspaceHostTest : public LowerWorkspaceHostFixture
{
protected:
    // Which of the eight workspaces is visible, in page order.
    std::vector<bool> visibleWorkspaces()
    {
        // This order has to match the numeric values of Page, because the page test uses the page
        // as an index into the list.
        return { host->padsWorkspace().isVisible(),    host->stepsWorkspace().isVisible(),
                 host->pianoWorkspace().isVisible(),   host->sequenceWorkspace().isVisible(),
                 host->poolWorkspace().isVisible(),    host->mixerWorkspace().isVisible(),
                 host->liveWorkspace().isVisible(),    host->browserWorkspace().isVisible() };
    }
};

TEST_F(DesktopLowerWorkspaceHostTest, OnlyTheChosenPagesWorkspaceShowsAndTheStripsOnlyOnPads)
{
    for (const auto& info : desktop::pages)
    {
        host->setPage(info.page);
        std::vector<bool> expected(8, false);
        // Exactly one entry is set, so the comparison also fails when a workspace of an earlier
        // page stays visible.
        expected[static_cast<std::size_t>(info.page)] = true;
        EXPECT_EQ(visibleWorkspaces(), expected) << info.title;
        EXPECT_EQ(host->groupStrip().isVisible(), info.page == Page::PADS) << info.title;
        EXPECT_EQ(host->padStrip().isVisible(), info.page == Page::PADS) << info.title;
        EXPECT_EQ(host->getCurrentPage(), info.page);
    }
}

TEST_F(DesktopLowerWorkspaceHostTest, OnlyTheShownPagesWorkspaceIsUiActiveAndAHiddenHostHasNone)
{
    // Five workspaces are read here. Pool, mixer and live are not among them, so their rows in the
    // table expect five times false.
    const auto activeStates = [this] {
        return std::vector<bool> { host->padsWorkspace().isUiActive(), host->stepsWorkspace().isUiActive(),
                                   host->pianoWorkspace().isUiActive(), host->sequenceWorkspace().isUiActive(),
                                   host->browserWorkspace().isUiActive() };
    };
    const std::vector<std::pair<Page, std::vector<bool>>> table {
        { Page::PADS, { true, false, false, false, false } },  { Page::STEPS, { false, true, false, false, false } },
        { Page::PIANO, { false, false, true, false, false } }, { Page::SEQUENCE, { false, false, false, true, false } },
        { Page::BROWSER, { false, false, false, false, true } }, { Page::POOL, { false, false, false, false, false } },
        { Page::MIXER, { false, false, false, false, false } }, { Page::LIVE, { false, false, false, false, false } },
    };
    for (const auto& [page, expected] : table)
    {
        host->setPage(page);
        EXPECT_EQ(activeStates(), expected) << desktop::pageTitle(page);

        // Hiding the host must switch off the active workspace without forgetting the page, since
        // showing it again has to bring back the same state with no new page choice.
        host->setVisible(false);
        EXPECT_EQ(activeStates(), std::vector<bool>(5, false)) << "hidden on " << desktop::pageTitle(page);
        host->setVisible(true);
        EXPECT_EQ(activeStates(), expected) << "shown again on " << desktop::pageTitle(page);
    }

    // The embedded grids follow their workspace; the browser's only while it is on screen.
    host->setPage(Page::STEPS);
    // The grid inside STEPS becomes active with its workspace, while the one inside PIANO stays
    // off, so two grids are not active for the same page.
    EXPECT_TRUE(host->stepsWorkspace().embeddedPadsWorkspace().isUiActive());
    EXPECT_FALSE(host->pianoWorkspace().embeddedPadsWorkspace().isUiActive());
    host->setPage(Page::BROWSER);
    EXPECT_FALSE(host->browserWorkspace().embeddedPadsWorkspace().isUiActive()) << "the host is on no screen";
}

TEST_F(DesktopLowerWorkspaceHostTest, ChoosingTheCurrentPageAgainResyncsOnlyPoolAndSequence)
{
    auto& pool = host->poolWorkspace();
    auto& sequence = host->sequenceWorkspace();
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // The host keeps using this engine until another is set. The engine dies with the test body,
    // before the fixture's host, hence the null engine at the end.
    host->setAuditionEngine(engine.get());
    const auto sequenceTarget = [&] {
        // The number is checked for presence before it is read, because a sequence target may
        // carry none.
        const auto target = session->getActivePlaybackTarget();
        return target.isSequence() && target.sequenceNumber().has_value() && target.sequenceNumber()->value() == 1;
    };

    // A pattern made behind the session's back shows once the pool is chosen, also again.
    const auto poolCards = [&] { return pool.patternItems().size(); };
    // The pattern goes straight into the engine, so the session has nothing to announce. The card
    // can only appear because choosing the page reads the patterns again.
    engine->sequencerPatternEngine().createPattern(0, "");
    host->setPage(Page::POOL);
    EXPECT_EQ(poolCards(), 1u);
    engine->sequencerPatternEngine().createPattern(1, "");
    // POOL is already the current page. A host that returned early for an unchanged page would
    // still show one card instead of two.
    host->setPage(Page::POOL);
    EXPECT_EQ(poolCards(), 2u);

    // Shown, the sequence page makes sure a sequence exists and plays; shown again, it takes
    // the target back from wherever it went meanwhile.
    host->setPage(Page::SEQUENCE);
    // The new engine had no sequence, so showing the page created number 1. After the second visit
    // the count must still be 1: the page creates a sequence only when there is none.
    ASSERT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 1);
    EXPECT_EQ(sequence.getSelectedSequenceNumber(), 1);
    EXPECT_TRUE(sequenceTarget());
    // Moves the target to the pattern while the sequence page stays current, so only the repeated
    // choice below can bring it back.
    ASSERT_TRUE(session->setActivePlaybackTarget(domain::PlaybackTarget::pattern()));
    host->setPage(Page::SEQUENCE);
    EXPECT_TRUE(sequenceTarget());
    EXPECT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 1);
    EXPECT_EQ(sequence.selectorButton().getButtonText(), "1");

    // Again on PADS: no UI-active pass, no strip refresh, and the meter timer keeps running.
    host->setPage(Page::PADS);
    // These two lines set a state that an activation pass or a strip refresh would correct. Both
    // values are still false after PADS is chosen again, so neither ran.
    host->padsWorkspace().setUiActive(false);
    host->groupStrip().setVisible(false);
    ASSERT_TRUE(session->setActivePlaybackTarget(domain::PlaybackTarget::pattern()));
    host->setPage(Page::PADS);
    EXPECT_FALSE(host->padsWorkspace().isUiActive());
    EXPECT_FALSE(host->groupStrip().isVisible());
    EXPECT_TRUE(Access::meterTimerRunning(*host));
    EXPECT_FALSE(sequenceTarget()) << "the sequence page was not resynced";
    host->setAuditionEngine(nullptr);
}

TEST_F(DesktopLowerWorkspaceHostTest, TheMeterTimerRunsAt24HzOnlyWithAnEngineOnPadsWhileVisible)
{
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EXPECT_FALSE(Access::meterTimerRunning(*host)) << "no engine";

    host->setAuditionEngine(engine.get());
    EXPECT_TRUE(Access::meterTimerRunning(*host));
    // Integer division gives 41 ms, slightly faster than 24 ticks a second.
    EXPECT_EQ(Access::meterTimerIntervalMs(*host), 1000 / 24);

    host->setPage(Page::MIXER);
    EXPECT_FALSE(Access::meterTimerRunning(*host));
    host->setPage(Page::PADS);
    EXPECT_TRUE(Access::meterTimerRunning(*host));

    host->setVisible(false);
    EXPECT_FALSE(Access::meterTimerRunning(*host));
    // Changing pages while hidden must not start the timer. A host that looked only at the page
    // would start it on the return to PADS.
    host->setPage(Page::STEPS);
    host->setPage(Page::PADS);
    EXPECT_FALSE(Access::meterTimerRunning(*host)) << "hidden";
    host->setVisible(true);
    EXPECT_TRUE(Access::meterTimerRunning(*host));

    // A tick reads the engine's silent meters into the strips' levels.
    audio::MixerMeterSnapshot loud;
    // Index 3 is the fourth pad. Its level is raised by hand because the idle engine delivers
    // silence, and a fall needs something to fall from.
    loud.pads[3] = { 0.5f, 0.25f };
    host->smoothMeterSnapshot(loud);
    // Runs one tick directly instead of waiting for the timer. The level must land strictly
    // between 0 and 0.5, since a fall is spread over several ticks.
    Access::runMeterTimer(*host);
    EXPECT_LT(host->meterLevels()[3].left, 0.5f) << "a fall towards the engine's silence";
    EXPECT_GT(host->meterLevels()[3].left, 0.0f);

    host->setAuditionEngine(nullptr);
    EXPECT_FALSE(Access::meterTimerRunning(*host));
}

TEST_F(DesktopLowerWorkspaceHostTest, ANullEngineZeroesTheStripMetersAtOnce)
{
    audio::MixerMeterSnapshot snapshot;
    snapshot.pads[0] = { 0.9f, 0.4f };
    // The levels list the pads first and the groups after them: 8 groups of 16 pads take 0 to 127,
    // so group index 7 is entry 128 + 7 = 135.
    snapshot.groups[7] = { 0.3f, 0.6f };
    host->smoothMeterSnapshot(snapshot);
    ASSERT_FLOAT_EQ(host->meterLevels()[0].left, 0.9f);
    ASSERT_FLOAT_EQ(host->meterLevels()[135].right, 0.6f);

    // No tick follows, so the levels must be cleared by this call itself. With the engine gone the
    // timer stops, and old peaks would otherwise stay on the strips.
    host->setAuditionEngine(nullptr);
    for (const auto& level : host->meterLevels())
        EXPECT_EQ(level, audio::MixerStereoPeak {});
}

TEST_F(DesktopLowerWorkspaceHostTest, TheStripsHalveTheSideColumnOfTheCompactPadsLayout)
{
    int oddWidths = 0;
    int narrowColumns = 0;
    // The step of 7 makes widths alternate between even and odd, and the small sizes leave no room
    // inside the margins, where a missing clamp would give negative sizes.
    for (int width = 0; width <= 1600; width += 7)
        for (const int height : { 0, 30, 330 })
        {
            host->setSize(width, height);
            // The expected column comes from the layout function itself, with margins of 14 px at
            // the sides and 12 px above and below. The test thus follows changes of the layout and
            // fixes only how the strips divide the column.
            const auto side = ui::calculateDesktopPadsWorkspaceLayoutMetrics(
                                  { 14, 12, std::max(0, width - 28), std::max(0, height - 24) }, true)
                                  .sideColumn;
            const auto columnWidth = std::max(0, side.getWidth());
            const auto group = host->groupStrip().getBounds();
            const auto pad = host->padStrip().getBounds();
            SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));

            // Halves are rounded down. A column 101 px wide gives two strips of 50: the group
            // strip starts 1 px in, the pad strip at 51, and it ends at 101 with the column.
            EXPECT_EQ(pad.getWidth(), columnWidth / 2);
            EXPECT_EQ(group.getWidth(), columnWidth / 2);
            EXPECT_EQ(pad.getX() + pad.getWidth(), side.getX() + columnWidth) << "the pad strip ends the column";
            EXPECT_EQ(group.getRight(), pad.getX());
            EXPECT_EQ(group.getX(), side.getX() + columnWidth % 2) << "an odd column leaves its first pixel empty";
            for (const auto& strip : { group, pad })
            {
                // The strips keep 2 px free above and below, hence the 4 px taken from the height,
                // which must not go below zero.
                EXPECT_EQ(strip.getY(), side.getY() + 2);
                EXPECT_EQ(strip.getHeight(), std::max(0, side.getHeight() - 4));
            }
            // These counters make sure that the odd and the narrow cases really came up. Without
            // them a changed layout could leave those checks idle while the test still passed.
            oddWidths += columnWidth % 2;
            narrowColumns += columnWidth < 2 ? 1 : 0;
            if (columnWidth < 2)
            {
                EXPECT_EQ(pad.getWidth() + group.getWidth(), 0);
            }
        }
    EXPECT_GT(oddWidths, 0) << "the sizes include odd side columns";
    EXPECT_GT(narrowColumns, 0) << "and columns narrower than 2 px";
}

TEST_F(DesktopLowerWorkspaceHostTest, SessionEventsRefreshTheStripsButInsertParameterChangesDoNot)
{
    // Some events are called on the host's listener directly, others go through the session's
    // notify methods, which also proves that the host is registered there.
    auto& listener = Access::sessionListener(*host);
    // The last value of a row says whether the event must refresh the strips. Insert parameters
    // and transport must not, as nothing they change is shown by a strip refresh.
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> events {
        { "selection", [&] { listener.projectSelectionChanged(*session); }, true },
        { "pad", [&] { listener.projectPadTrackChanged(*session, domain::PadTrackId(domain::GroupId { 1 }, 1)); }, true },
        { "model", [&] { listener.projectModelChanged(*session); }, true },
        { "mixer", [&] { session->notifyMixerChanged(); }, true },
        { "mixer parameters", [&] { session->notifyMixerParametersChanged(); }, true },
        { "automation", [&] { session->notifyAutomationChanged(); }, true },
        { "insert parameters",
          [&] { session->notifyInsertEffectParametersChanged(runtime::MixerInsertTarget::master(), "fx", 0); },
          false },
        { "transport", [&] { listener.projectTransportChanged(*session); }, false },
    };
    for (const auto& [name, notify, refreshes] : events)
    {
        // A refresh on PADS brings the hidden strips back.
        host->groupStrip().setVisible(false);
        // Both strips are hidden again for each row, so a refresh by the previous event cannot
        // make this one pass.
        host->padStrip().setVisible(false);
        notify();
        EXPECT_EQ(host->groupStrip().isVisible(), refreshes) << name;
        EXPECT_EQ(host->padStrip().isVisible(), refreshes) << name;
    }
}

} // namespace
} // namespace nolk::test
