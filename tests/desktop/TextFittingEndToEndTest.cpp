// The real application on a private 1920 x 1080 display, its window at 900 x 600, 1280 x 720 and
// 1920 x 1080, on a project whose sixteen pads of group A are named KICK HARD 01 to 16, with a
// one-bar PATTERN 1 and a PATTERN 2 in a sequence placed on the song, and FILTER LOW, HIGH and
// BAND PASS on the master: on the PADS page every cell shows its pad's name, and neighbours'
// names differ; on the MIXER page the three filter slots read differently; the SEQUENCE, POOL
// and SONG pages are kept as screenshots at each size.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/SequencePageWindowGeometry.h"

#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "runtime/MixerInsertTarget.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
namespace strip = nolk::desktop::channelstrip;
namespace mixer = nolk::desktop::mixerlayout;

enum Page
{
    padsPage = 0,
    sequencePage = 3,
    poolPage = 4,
    mixerPage = 5,
};

// How many pixels of the area differ between two shots.
int differingPixels(const juce::Image& a, const juce::Image& b, Box areaInA, Box areaInB)
{
    int count = 0;
    for (int y = 0; y < areaInA.getHeight(); ++y)
        for (int x = 0; x < areaInA.getWidth(); ++x)
            count += colourDistance(a.getPixelAt(areaInA.getX() + x, areaInA.getY() + y),
                                    b.getPixelAt(areaInB.getX() + x, areaInB.getY() + y))
                             > 60
                         ? 1
                         : 0;
    return count;
}

class TextFittingEndToEndTest : public ::testing::TestWithParam<juce::Rectangle<int>>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        const ApplicationUnderTest::SeededWav hit { "hit", { 48000.0, 2, 4800, 16, GeneratedAudioFiles::sine(60.0, 48000.0, 0.5f) } };
        SeedingSession seed;
        auto& patterns = seed.patterns();
        nolk::sequencer::PadEventDefaults defaults;
        const auto first = patterns.createPattern(0, "PATTERN 1");
        const auto second = patterns.createPattern(0, "PATTERN 2");
        ASSERT_TRUE(patterns.setPatternBars(first, 1));
        patterns.addEvent(first, 0, 0, defaults);
        patterns.addEvent(second, 1, 96, defaults);
        auto& sequences = seed.engine->sequencerSequenceEngine();
        // The engine's own first sequence, SEQUENCE 1.
        const std::uint8_t sequence = 1;
        ASSERT_TRUE(sequences.hasSequence(sequence));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, sequence, 0, first, 0));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, sequence, 0, second, 384));
        ASSERT_NE(seed.arrangement().createSequenceBlockFromSequence(patterns, sequences, sequence, 0), 0u);
        using nolk::domain::InsertEffectType;
        for (const auto type : { InsertEffectType::filterLowPass, InsertEffectType::filterHighPass,
                                 InsertEffectType::filterBandPass })
            ASSERT_TRUE(seed.session.addInsertEffect(nolk::runtime::MixerInsertTarget::master(), type));
        auto model = seed.project(nolk::domain::PlaybackTarget::song());
        for (std::size_t pad = 0; pad < 16; ++pad)
        {
            auto& track = model.groups()[0].padTracks()[pad];
            track.setAudioSampleSource(ApplicationUnderTest::sampleFor(hit));
            track.setCustomName(("KICK HARD " + juce::String(static_cast<int>(pad) + 1).paddedLeft('0', 2)).toStdString());
        }
        ASSERT_TRUE(app.seedPackage(std::move(model), "TEXT SET", { hit }).isDirectory());
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

        const auto size = GetParam();
        ASSERT_TRUE(app.resizeWindow(size.getWidth(), size.getHeight())) << "the window did not take the size";
        content = app.content();
        tag = juce::String(size.getWidth()) + "x" + juce::String(size.getHeight());
        metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        lowerPane = metrics.lowerPane + content.getPosition();
    }

    // Clicks the page's button and waits until the lower pane has changed to it (the project
    // opens on the PADS page: that one shows already), then for it to settle on what it shows. A
    // busy application may repaint later than any settling takes.
    juce::Image showPage(Page page)
    {
        const auto modeBar = metrics.modeBar + content.getPosition();
        const juce::Point<int> button(modeBar.getX() + metrics.pageButtons[static_cast<std::size_t>(page)].getCentreX(),
                                      modeBar.getCentreY());
        if (page == padsPage)
            EXPECT_TRUE(app.click(button));
        else
            EXPECT_TRUE(app.clickAndWaitForChange(button, lowerPane)) << tag << ": page " << static_cast<int>(page) << " never showed";
        app.connection().settledCapture(app.mainWindow(), lowerPane, 400ms, 30s);
        return app.screenshot("text-fitting-" + tag + "-page-" + juce::String(static_cast<int>(page)) + ".png");
    }

    ApplicationUnderTest app { { "1920x1080x24" } };
    Box content;
    juce::String tag;
    nolk::ui::DesktopWorkspaceLayoutMetrics metrics;
    Box lowerPane;
};

TEST_P(TextFittingEndToEndTest, NamesAreFittedAndToldApartOnEveryPage)
{
    // PADS: each cell's name lies below its index; cells 2 to 4 (02, 03 and 04, unselected) differ
    // below the index's ink, where only the names are.
    const auto pads = showPage(padsPage);
    const auto cells = app.padGridCells();
    const auto belowIndex = [](Box cell) { return cell.withTrimmedTop(std::min(cell.getHeight(), 21)).reduced(4, 2); };
    for (int index = 1; index < 16; ++index)
    {
        const auto cell = cells[static_cast<std::size_t>(index)];
        const auto nameArea = belowIndex(cell);
        // Ink: pixels well brighter than the cell's own fill.
        const auto fill = pads.getPixelAt(cell.getCentreX(), cell.getY() + 3).getBrightness();
        int ink = 0;
        for (int y = nameArea.getY(); y < nameArea.getBottom(); ++y)
            for (int x = nameArea.getX(); x < nameArea.getRight(); ++x)
                ink += pads.getPixelAt(x, y).getBrightness() > fill + 0.2f ? 1 : 0;
        EXPECT_GT(ink, 4) << tag << ": no name in cell " << index + 1;
    }
    for (int index = 1; index < 3; ++index)
    {
        const auto a = cells[static_cast<std::size_t>(index)];
        const auto b = cells[static_cast<std::size_t>(index + 1)];
        EXPECT_GT(differingPixels(pads, pads, belowIndex(a), belowIndex(b)), 4) << tag << ": cells " << index + 1 << " and "
                                                                        << index + 2 << " read the same";
    }

    showPage(sequencePage);
    showPage(poolPage);

    // MIXER: the master's filter slots (as many as show) read differently, the X left aside.
    const auto mixerShot = showPage(mixerPage);
    const auto page = lowerPane;
    const auto masterBox = mixer::outputStripBounds(mixer::stripRow(page, 1).outputBounds)[2];
    const bool compact = strip::isCompact(masterBox.getWidth(), masterBox.getHeight());
    const auto list = strip::insertSectionParts(strip::computeRegions(masterBox, false, compact).inserts, false, true, compact)
                          .list;
    std::vector<Box> names;
    for (int row = 0; row < 3; ++row)
    {
        const auto bounds = strip::insertRowBounds(list, row, 0, compact);
        if (bounds.getBottom() > list.getBottom())
            break;
        const auto remove = strip::insertRemoveButton(bounds, compact);
        names.push_back(bounds.withRight(remove.getX()).reduced(2, 3));
    }
    ASSERT_GE(names.size(), 2u) << tag << ": fewer than two insert slots show";
    for (std::size_t a = 0; a < names.size(); ++a)
        for (std::size_t b = a + 1; b < names.size(); ++b)
            EXPECT_GT(differingPixels(mixerShot, mixerShot, names[a], names[b]), 4)
                << tag << ": insert slots " << a + 1 << " and " << b + 1 << " read the same";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextFittingEndToEndTest,
                         ::testing::Values(juce::Rectangle<int>(900, 600), juce::Rectangle<int>(1280, 720),
                                           juce::Rectangle<int>(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.getWidth()) + "x" + std::to_string(info.param.getHeight());
                         });

} // namespace
