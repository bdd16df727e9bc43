// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// display, on a package with two patterns of group A (noise bursts on A1..A3) and a sequence
// "VERSE" placing both: POOL shows both pool headings, GROUP A's outlined column with the two
// cards and their notes, and VERSE; VERSE dragged onto the song's sequence band at bar 5 is
// saved as a block at tick 1536. LIVE shows its five pads, MIX, LATCH and RESET while the song
// plays, and pad 1's gear with "CRUSHER" retitles the pad.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/TestProcesses.h"

#include "audio/effects/live/LiveEffectType.h"
#include "desktop/live/LiveEffectSelectionModal.h"
#include "desktop/live/LiveWorkspaceLayout.h"
#include "desktop/pool/PoolWorkspaceGeometry.h"
#include "domain/PlaybackTarget.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

const juce::Colour headingColour { 0xFF22D3C5u };
const juce::Colour poolGroupA { 42, 207, 190 };
const juce::Colour poolGroupB { 97, 157, 222 };

// A burst of noise over the first tenth of a second, then silence.
ApplicationUnderTest::SeededWav noiseBurst(const char* id, std::int64_t seed)
{
    const auto noise = GeneratedAudioFiles::noise(0.7f, seed);
    return { id, { 48000.0, 2, 24000, 16, [noise](int channel, std::int64_t frame) {
                      return frame < 4800 ? noise(channel, frame) : 0.0f;
                  } } };
}

// The saved sequence blocks as (sequence number, start tick).
std::vector<std::pair<int, std::int64_t>> savedBlocks(const juce::File& package)
{
    std::vector<std::pair<int, std::int64_t>> blocks;
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return blocks;
    auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getSequenceBlockCount(); ++i)
        if (const auto* block = arrangement.getSequenceBlockAt(i))
            blocks.emplace_back(block->sourceSequenceNumber, block->timelineStartTick);
    return blocks;
}

class PoolAndLivePagesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        const std::vector<ApplicationUnderTest::SeededWav> wavs { noiseBurst("burst-1", 11), noiseBurst("burst-2", 22),
                                                                  noiseBurst("burst-3", 33) };
        SeedingSession seed;
        auto& patterns = seed.patterns();
        nolk::sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = 48;
        const auto first = patterns.createPattern(0, "");
        const auto second = patterns.createPattern(0, "");
        for (int step = 0; step < 8; ++step)
        {
            patterns.addEvent(first, step % 3, step * 96, defaults);
            patterns.addEvent(second, (step + 1) % 3, step * 96 + 48, defaults);
        }
        auto& sequences = seed.engine->sequencerSequenceEngine();
        verse = sequences.createSequence("VERSE");
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, verse, 0, first, 0));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, verse, 0, second, 768));
        // The song plays VERSE from its start, over and over.
        ASSERT_NE(seed.arrangement().createSequenceBlockFromSequence(patterns, sequences, verse, 0), 0u);
        seed.engine->setSequencerSongLoopEnabled(true);
        seed.engine->setSequencerSongLoopRange(0, 1536);

        auto model = seed.project(nolk::domain::PlaybackTarget::song());
        for (std::size_t pad = 0; pad < 3; ++pad)
            model.groups()[0].padTracks()[pad].setAudioSampleSource(ApplicationUnderTest::sampleFor(wavs[pad]));
        package = app.seedPackage(std::move(model), "POOL SET", wavs);
        ASSERT_TRUE(package.isDirectory());

        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        const auto content = app.content();
        metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        lowerPane = metrics.lowerPane + content.getPosition();
        modeBar = metrics.modeBar + content.getPosition();
        body = metrics.timelineBody + content.getPosition();
        canvasLeft = body.getX() + metrics.trackList.getWidth();
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    }

    Box pageButton(int index) const
    {
        const auto button = metrics.pageButtons[static_cast<std::size_t>(index)];
        return { modeBar.getX() + button.getX(), modeBar.getY(), button.getWidth(), modeBar.getHeight() };
    }

    // Clicks the mode bar's page button again until the page shows what is expected: the load
    // replaces the project asynchronously, and a click on a loaded machine may go unanswered.
    bool openPage(int index, const std::function<bool(const juce::Image&)>& shown) const
    {
        return waitUntil(
            [&] {
                if (shown(app.capture()))
                    return true;
                app.click(pageButton(index).getCentre());
                return waitUntil([&] { return shown(app.capture()); }, 3s);
            },
            90s);
    }

    ApplicationUnderTest app { { "1280x720x24", true } };
    juce::File package;
    std::uint8_t verse = 0;
    nolk::ui::DesktopWorkspaceLayoutMetrics metrics;
    Box lowerPane;
    Box modeBar;
    Box body;
    int canvasLeft = 0;
};

TEST_F(PoolAndLivePagesEndToEndTest, ThePoolShowsItsCardsAndVerseDragsOntoTheSongAtBarFive)
{
    const auto sections = nolk::desktop::poolSectionsFor(lowerPane);
    const auto columns = nolk::desktop::poolGroupColumnsFor(sections.patterns);
    const Box patternHeading { sections.patterns.getX() + 10, sections.patterns.getY() + 8, 160, 18 };
    const Box sequenceHeading { sections.sequences.getX() + 10, sections.sequences.getY() + 8, 160, 18 };
    const auto columnA = nolk::desktop::poolColumnViewportBounds(columns[0]);
    const Box cardOne { columnA.getX(), columnA.getY(), columnA.getWidth(), 74 };
    const Box cardTwo = cardOne.translated(0, 82);
    const auto sequenceViewport = nolk::desktop::poolSequenceViewportBounds(sections.sequences);
    const Box verseCard { sequenceViewport.getX(), sequenceViewport.getY(), sequenceViewport.getWidth(), 76 };
    const auto cardBody = role(Role::inactiveControlBackground);
    // Note pixels: the text colour at alpha 0.72 over the card body, in the card's note rows.
    const auto noteColour = cardBody.overlaidWith(role(Role::primaryText).withAlpha(0.72f));
    const auto notesIn = [&](const juce::Image& shot, Box card) {
        return countNear(shot, { card.getX() + 8, card.getY() + 21, card.getWidth() - 16, card.getHeight() - 40 },
                         noteColour, 12);
    };
    // The column's own background shows below the second card, down to the viewport's bottom:
    // a third card's body would fill that strip.
    const Box belowCardTwo { cardTwo.getX() + 2, cardTwo.getBottom() + 8, cardTwo.getWidth() - 4,
                             columnA.getBottom() - cardTwo.getBottom() - 8 };

    // Both headings: the PADS page's teal group tab lies where PATTERN POOL goes.
    ASSERT_TRUE(openPage(4, [&](const juce::Image& shot) {
        return countNear(shot, patternHeading, headingColour, 40) > 10
               && countNear(shot, sequenceHeading, headingColour, 40) > 10 && notesIn(shot, cardTwo) > 10
               && countNear(shot, verseCard.withHeight(20), role(Role::primaryText), 60) > 10;
    })) << "the POOL page never showed both cards and VERSE";
    const auto shot = app.settledCapture(lowerPane);
    saveTestArtifact(shot, "pool-page.png");
    EXPECT_GT(countNear(shot, sequenceHeading, headingColour, 40), 10) << "SEQUENCE POOL";
    EXPECT_GT(notesIn(shot, cardOne), 10) << "the first card's note rows";
    EXPECT_GT(notesIn(shot, cardTwo), 10) << "the second card's note rows";
    EXPECT_GT(countNear(shot, verseCard.withTrimmedTop(56), role(Role::secondaryText), 60), 5) << "VERSE's length line";
    // VERSE's notes, in group A's colour at alpha 0.72 over the card body.
    EXPECT_GT(countNear(shot, verseCard.withTrimmedTop(26).withTrimmedBottom(21).reduced(8, 0),
                        cardBody.overlaidWith(poolGroupA.withAlpha(0.72f)), 12),
              10)
        << "VERSE's notes";
    ASSERT_GT(belowCardTwo.getHeight(), 4);
    EXPECT_GT(countNear(shot, cardTwo.withTrimmedTop(20).withTrimmedBottom(20).reduced(2, 0), cardBody, 5), 40)
        << "the second card's body";
    EXPECT_LT(countNear(shot, belowCardTwo, cardBody, 5), 5) << "no third card";

    // GROUP A's outline: the left edge at mid-height is nearer group A's colour than B's is.
    const auto edge = [&](int column) {
        juce::Colour best;
        int closest = 1000;
        const auto bounds = columns[static_cast<std::size_t>(column)];
        const auto target = column == 0 ? poolGroupA : poolGroupB;
        for (int x = bounds.getX() - 1; x <= bounds.getX() + 1; ++x)
            if (const auto pixel = shot.getPixelAt(x, bounds.getCentreY()); colourDistance(pixel, target) < closest)
            {
                closest = colourDistance(pixel, target);
                best = pixel;
            }
        return best;
    };
    EXPECT_LT(colourDistance(edge(0), poolGroupA), colourDistance(edge(0), poolGroupB)) << edge(0).toDisplayString(false);
    EXPECT_LT(colourDistance(edge(0), poolGroupA), 140) << edge(0).toDisplayString(false);
    EXPECT_LT(colourDistance(edge(1), poolGroupB), colourDistance(edge(1), poolGroupA)) << edge(1).toDisplayString(false);

    // VERSE onto the sequence band above the rows, 2 px into bar 5 (88 px a bar): the drop
    // snaps down to the song's 1/16 grid, whose steps are 5.5 px wide at this zoom.
    const auto press = verseCard.getCentre();
    const juce::Point<int> target { canvasLeft + 4 * 88 + 2, body.getY() + 21 };
    const auto dropped = [&] {
        for (const auto& [number, tick] : savedBlocks(package))
            if (number == verse && tick == 1536)
                return true;
        return false;
    };
    const auto& input = app.input();
    ASSERT_TRUE(input.pressAt(press));
    ASSERT_TRUE(input.glide(press, press - juce::Point<int> { 0, 12 }, 4));
    ASSERT_TRUE(input.glide(press - juce::Point<int> { 0, 12 }, target - juce::Point<int> { 0, 4 }, 14));
    ASSERT_TRUE(input.glide(target - juce::Point<int> { 0, 4 }, target, 1, 100ms));
    saveTestArtifact(app.settledCapture(body), "pool-verse-over-song.png");
    ASSERT_TRUE(input.release());

    // The drop is one step of the history ("Drop sequence on SONG timeline").
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    EXPECT_TRUE(history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 1; }))
        << "View > History does not list the drop alone";
    saveTestArtifact(history.shot, "pool-verse-history.png");
    ASSERT_TRUE(history.close());

    // Ctrl+S: the package holds VERSE's block at tick 1536 beside the one at 0.
    ASSERT_TRUE(app.saveWithCtrlS(dropped)) << "the saved song holds no VERSE block at tick 1536";
    app.screenshot("pool-verse-dropped.png");
    const auto blocks = savedBlocks(package);
    EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(PoolAndLivePagesEndToEndTest, TheLivePageShowsItsPadsAndTheGearRetitlesAPad)
{
    const auto layout = nolk::desktop::liveWorkspaceLayoutFor(lowerPane);
    const auto padOne = layout.pads[0];
    const Box titleOne { padOne.getX() + 10, padOne.getY() + 8, padOne.getWidth() - 44, 22 };
    const auto primary = role(Role::primaryText);
    // Pad 1's title and the MIX caption: the PADS page has light texts where the title goes,
    // but nothing of the heading colour where MIX goes.
    ASSERT_TRUE(openPage(6, [&](const juce::Image& shot) {
        return countNear(shot, titleOne, primary, 40) > 10 && countNear(shot, layout.mixCaption, headingColour, 60) > 4;
    })) << "the LIVE page never showed pad 1's title and MIX";

    auto* jack = app.jack();
    ASSERT_NE(jack, nullptr);
    // The probe opens on the server this process names, the application's own.
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    // The band's power over the next half second of sound, in dB.
    const auto halfSecondDb = [&] {
        const auto from = probe.highBandEnergy();
        waitUntil([&] { return probe.highBandEnergy().samples >= from.samples + 48000; }, 30s);
        return JackProbeClient::bandPowerDecibels(from, probe.highBandEnergy());
    };

    // Space plays the song.
    ASSERT_TRUE(app.click(lowerPane.getTopLeft() + juce::Point<int> { 6, 6 }));
    ASSERT_TRUE(app.input().key("space"));
    double openDb = -200.0;
    ASSERT_TRUE(waitUntil([&] { return (openDb = halfSecondDb()) > -50.0; }, 60s)) << "the song is not heard: " << openDb;
    const auto shot = app.screenshot("live-page.png");
    for (std::size_t pad = 0; pad < layout.pads.size(); ++pad)
    {
        const auto bounds = layout.pads[pad];
        EXPECT_GT(countNear(shot, { bounds.getX() + 10, bounds.getY() + 8, bounds.getWidth() - 44, 22 }, primary, 40), 10)
            << "pad " << pad + 1 << "'s title";
    }
    EXPECT_GT(countNear(shot, layout.mixCaption, headingColour, 60), 4) << "MIX";
    for (const auto& button : { layout.latchButton, layout.resetButton })
        EXPECT_GT(countNear(shot, button.withTrimmedBottom(2), role(Role::groupSelectorText), 60), 4) << "LATCH / RESET";

    // Pad 2 (FILTER) held at the left edge of its XY area, the cutoff at its lowest: the output
    // above 1 kHz falls by more than 20 dB, and comes back once the pad is let go.
    openDb = std::max(openDb, halfSecondDb());
    const auto filterArea = nolk::desktop::livePadXyArea(layout.pads[1].getWidth(), layout.pads[1].getHeight())
                            + layout.pads[1].getPosition();
    ASSERT_TRUE(app.moveTo({ filterArea.getX(), filterArea.getCentreY() }));
    ASSERT_TRUE(app.input().press());
    double held = 0.0;
    const bool fell = waitUntil([&] { return (held = halfSecondDb()) < openDb - 20.0; }, 30s);
    app.screenshot("live-filter-held.png");
    ASSERT_TRUE(app.input().release());
    EXPECT_TRUE(fell) << "open " << openDb << " dB, held " << held << " dB";
    double after = -200.0;
    EXPECT_TRUE(waitUntil([&] { return (after = halfSecondDb()) > openDb - 6.0; }, 30s))
        << "open " << openDb << " dB, after the release " << after << " dB";

    // Pad 1's title before, then the gear and CRUSHER.
    const auto before = shot.getClippedImage(titleOne).createCopy();
    const auto gear = nolk::desktop::livePadEffectButtonZone(padOne.getWidth(), padOne.getHeight()) + padOne.getPosition();
    const auto content = app.content();
    // The chooser covers the window content: its panel is centred there, 17 rows of 50.
    const int panelWidth = std::min(content.getWidth(), 510) - 40;
    const int panelHeight = std::min(content.getHeight(), 600) - 40;
    const Box panel { content.getX() + (content.getWidth() - panelWidth) / 2,
                      content.getY() + (content.getHeight() - panelHeight) / 2, panelWidth, panelHeight };
    const int listTop = panel.getY() + 16 + 40 + 10;
    const int listHeight = panelHeight - 32 - 50;
    // Opened for pad 1 (TAPE STOP, type 1) the list starts at max(50 - height / 2, 0).
    const int viewTop = std::max(50 - listHeight / 2, 0);
    const int crusherY = listTop + 8 * 50 + 3 + 22 - viewTop;
    ASSERT_LT(crusherY, listTop + listHeight) << "CRUSHER is in view";
    // The panel's own background along its left inner edge.
    const auto modalShown = [&](const juce::Image& now) {
        return countNear(now, { panel.getX() + 4, panel.getCentreY() - 100, 8, 200 }, role(Role::modalBackground), 8) >= 1590;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!modalShown(app.capture()))
                app.click(gear.getCentre());
            return waitUntil([&] { return modalShown(app.capture()); }, 3s);
        },
        60s))
        << "the gear opened no chooser";
    app.screenshot("live-chooser.png");
    ASSERT_TRUE(app.click({ panel.getX() + 16 + 60, crusherY }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = app.capture();
            return !modalShown(now) && !sameImage(now.getClippedImage(titleOne), before);
        },
        30s))
        << "pad 1 was not retitled";
    app.screenshot("live-crusher.png");
}

} // namespace
