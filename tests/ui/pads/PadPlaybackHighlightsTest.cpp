// Playback highlights: the page polls the engine's published playheads on a clock the test moves,
// and the grid lights the cell each sounding voice stands for in each pad mode.
#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/RepaintCounter.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using Page = ui::PadsWorkspaceComponent;
using ui::PadMode;

using test::RepaintCounter;

class PadPlaybackHighlightsTest : public test::PadsSessionFixture
{
protected:
    void SetUp() override
    {
        PadsSessionFixture::SetUp();
        page = std::make_unique<Page>(theme, *session, Page::LayoutMode::desktop, true);
        page->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*page);
        page->setPlaybackClock([this] { return nowMs; });
        page->setAuditionEngine(&engine);
        giveSample(pad(1, 1), 16);
        giveSample(pad(1, 2));
        giveSample(pad(2, 1));
        ASSERT_TRUE(session->selectPadTrack(pad(1, 1)));
    }

    void TearDown() override
    {
        page.reset();
        PadsSessionFixture::TearDown();
    }

    void sound(const domain::PadTrackId& id, std::uint32_t serial, int key = 60, int velocity = 127, int slice = 0,
               int triggerKey = 0, bool active = true)
    {
        audio::PadPlayheadSnapshot snapshot;
        snapshot.active = active;
        snapshot.triggerSerial = serial;
        snapshot.key = key;
        snapshot.velocity = velocity;
        snapshot.sliceNumber = slice;
        snapshot.triggerKey = triggerKey;
        audio::PadAuditionEngineTestAccess::publishPlayhead(engine, id, snapshot);
    }

    void silence(const domain::PadTrackId& id) { sound(id, 1, 60, 127, 0, 0, false); }

    // Moves the clock on and polls once, as the page's timer would.
    void pollAt(double ms)
    {
        nowMs = ms;
        page->refreshPlaybackPadHighlights();
    }

    std::vector<int> litCells()
    {
        std::vector<int> lit;
        for (std::size_t cell = 0; cell < 16; ++cell)
            if (page->getPadGrid().cell(cell).isPlaybackActive())
                lit.push_back(static_cast<int>(cell));
        return lit;
    }

    // Engines live on the heap.

    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});

    audio::PadAuditionEngine& engine = *ownedEngine;
    std::unique_ptr<Page> page;
    double nowMs = 1000.0;
};

using Cells = std::vector<int>;

TEST_F(PadPlaybackHighlightsTest, ANewVoiceFlashesFor120MsWhetherItKeepsSoundingOrStopsEarly)
{
    sound(pad(1, 1), 1);
    pollAt(1000);
    EXPECT_EQ(litCells(), Cells { 0 });
    pollAt(1050);
    pollAt(1100);
    EXPECT_EQ(litCells(), Cells { 0 }) << "until 1120";
    pollAt(1150);
    EXPECT_EQ(litCells(), Cells {}) << "a held voice does not stay lit";
    ASSERT_EQ(page->getPlaybackFlashes().size(), 1u) << "the flash of a sounding pad is kept";

    sound(pad(1, 1), 2);
    pollAt(1200);
    EXPECT_EQ(litCells(), Cells { 0 }) << "a new trigger sequence lights again";

    // A one-shot shorter than a poll still shows its 120 ms.
    sound(pad(1, 2), 1);
    pollAt(1400);
    silence(pad(1, 2));
    pollAt(1450);
    EXPECT_EQ(litCells(), Cells { 1 });
    pollAt(1525);
    EXPECT_EQ(litCells(), Cells {});
    ASSERT_EQ(page->getPlaybackFlashes().size(), 1u) << "the silent pad's flash is gone";
    EXPECT_EQ(page->getPlaybackFlashes()[0].padTrackId, pad(1, 1));
}

TEST_F(PadPlaybackHighlightsTest, EachModeLightsTheCellItsSourceVoiceStandsFor)
{
    // PADS: only pads of the shown group.
    sound(pad(2, 1), 1);
    pollAt(1000);
    EXPECT_EQ(litCells(), Cells {});
    sound(pad(1, 2), 1);
    pollAt(1010);
    EXPECT_EQ(litCells(), Cells { 1 });

    // NOTES: the selected pad's note; key 48 at octave 3 is the bottom-left cell. Another pad's
    // note lights nothing.
    page->setPadMode(PadMode::notes);
    sound(pad(1, 1), 1, 48);
    sound(pad(1, 2), 2, 50);
    pollAt(1020);
    EXPECT_EQ(litCells(), Cells { 12 });

    // LEVELS: the nearest velocity step; 5 lies between cells 12 (1) and 13 (9): the lower wins.
    page->setPadMode(PadMode::levels);
    const struct
    {
        int velocity;
        Cells cells;
    } levels[] = { { 5, { 12 } }, { 6, { 13 } }, { 127, { 3 } } };
    std::uint32_t serial = 2;
    for (const auto& c : levels)
    {
        sound(pad(1, 1), ++serial, 60, c.velocity, 0, 101);
        pollAt(1030 + serial);
        EXPECT_EQ(litCells(), c.cells) << c.velocity;
    }

    // CHORDS: the trigger id names the cell.
    page->setPadMode(PadMode::chords);
    sound(pad(1, 1), ++serial, 60, 127, 0, 207);
    pollAt(1030 + serial);
    EXPECT_EQ(litCells(), Cells { 6 });

    // SLICES: the slice on this page, following inverted rows; a slice of page 2 lights nothing.
    page->setPadMode(PadMode::slices);
    ASSERT_EQ(page->getPadMode(), PadMode::slices);
    sound(pad(1, 1), ++serial, 60, 127, 3);
    pollAt(1030 + serial);
    EXPECT_EQ(litCells(), Cells { 2 });
    page->setInvertPads(true);
    sound(pad(1, 1), ++serial, 60, 127, 3);
    pollAt(1030 + serial);
    EXPECT_EQ(litCells(), Cells { 14 });
    sound(pad(1, 1), ++serial, 60, 127, 20);
    pollAt(1030 + serial);
    EXPECT_EQ(litCells(), Cells {});
}

TEST_F(PadPlaybackHighlightsTest, HidingThePageOrRemovingTheEngineClearsEveryCell)
{
    sound(pad(1, 1), 1);
    sound(pad(1, 2), 1);
    pollAt(1000);
    EXPECT_EQ(litCells(), (Cells { 0, 1 }));
    page->setVisible(false);
    EXPECT_EQ(litCells(), Cells {});
    EXPECT_TRUE(page->getPlaybackFlashes().empty());

    page->setVisible(true);
    silence(pad(1, 2));
    sound(pad(1, 1), 2);
    pollAt(1100);
    EXPECT_EQ(litCells(), Cells { 0 });
    page->setAuditionEngine(nullptr);
    EXPECT_EQ(litCells(), Cells {});
    EXPECT_FALSE(page->isPlaybackTimerRunning());
}

TEST_F(PadPlaybackHighlightsTest, AnEqualActivityListRepaintsNoCell)
{
    sound(pad(1, 1), 1);
    pollAt(1000);
    auto* counter = new RepaintCounter();
    auto& cell = page->getPadGrid().cell(0);
    cell.setCachedComponentImage(counter);
    const auto attached = counter->count;
    pollAt(1050);
    pollAt(1100);
    EXPECT_EQ(counter->count, attached);
    pollAt(1150);
    EXPECT_GT(counter->count, attached) << "the flash ended: the cell repaints";
    cell.setCachedComponentImage(nullptr);
}

} // namespace
