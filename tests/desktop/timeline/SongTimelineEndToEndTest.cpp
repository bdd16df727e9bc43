// The real application with a JACK server of the test's own on a private 1280 x 720 display: a
// package with pad clips of a pattern in group A, a stereo audio track with a clip and an
// instrument track opens through File > Load Recent. The song timeline's track area shows its
// track list, canvas, divider and border; with the target SONG, PLAY moves its playhead line at
// the transport's pace. A package saved with its playhead at bar 3 opens, in a freshly started
// application, with the line at bar 3, and PLAY sounds bar 3's tone, not bar 1's.
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/JackProbeClient.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/shell/DesktopTransportFooter.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 trackListFill = 0xFF0E171Cu;
constexpr juce::uint32 canvasFill = 0xFF0B1216u;
constexpr juce::uint32 divider = 0xFF243138u;

// The first column of the playhead line along row y between the two columns. The 2 px line lies
// at fractional x: its pixels are the line colour blended over its dark outline, bright in every
// channel where nothing else in the canvas is.
std::optional<int> playheadLineX(const juce::Image& image, int fromX, int toX, int y)
{
    for (int x = fromX; x < toX; ++x)
    {
        const auto pixel = image.getPixelAt(x, y);
        if (pixel.getRed() > 160 && pixel.getGreen() > 160 && pixel.getBlue() > 160)
            return x;
    }
    return std::nullopt;
}

// The project: a pattern on pads A1 and A2 placed at tick 0, a stereo track playing a one-second
// loop from tick 0 and an empty instrument track; the playback target is the song.
SeededSong buildSong(const juce::File& scratch)
{
    SeedingSession seed;
    seed.addBeatPattern({ { 0, 0 }, { 1, 192 } }, SeedingSession::Placement::padClips);
    const auto loop = seed.importTone(scratch, "loop.wav", 220.0, 1.0, 0, 0, "LOOP");
    seed.addInstrumentTrack();
    return seed.song({ loop.wav });
}

TEST(SongTimelineEndToEndTest, TheTrackAreaShowsUnderTheTimelineAndItsPlayheadFollowsSongPlayback)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    auto song = buildSong(app.home());
    ASSERT_EQ(song.model.audioTracks().size(), 2u);
    ASSERT_FALSE(song.model.sequencerStateJson().empty());
    ASSERT_TRUE(app.seedPackage(std::move(song.model), "SONG SET", song.wavs).isDirectory());

    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int trackList = metrics.trackList.getWidth();
    const auto empty = app.capture().getClippedImage(body).createCopy();
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(body), empty); }, 60s))
        << "the timeline never showed the loaded song";
    auto shot = app.settledCapture(body, 200ms);
    saveTestArtifact(shot, "song-timeline-loaded.png");

    // Track list from the top of the area (the corner of the header band at 0.94 of its own
    // colour, its rows from 42 px down, each in its row fill), canvas right of it below the 42 px
    // band, the divider in the sidebar's last column and the border around it all.
    const int rowsTop = body.getY() + 42;
    const int innerBottom = body.getBottom() - 14;
    const nolk::ui::ThemeSettings theme;
    const auto role = [&](nolk::ui::ThemeColourRole r) { return theme.colour(r); };
    // The first row (group A) at an even index: the list fill mixed 0.36 toward the ruler's,
    // then 0.04 toward the group text.
    const auto groupRowFill = role(nolk::ui::ThemeColourRole::timelineTrackListBackground)
                                  .interpolatedWith(role(nolk::ui::ThemeColourRole::timelineRulerBackground), 0.36f)
                                  .interpolatedWith(role(nolk::ui::ThemeColourRole::timelineGroupText), 0.04f);
    EXPECT_TRUE(coloursNear(shot.getPixelAt(body.getX() + 10, body.getY() + 10), juce::Colour(trackListFill), 2));
    EXPECT_TRUE(coloursNear(shot.getPixelAt(body.getX() + 5, rowsTop + 5), groupRowFill, 2));
    EXPECT_EQ(shot.getPixelAt(body.getX() + trackList - 2, innerBottom - 3).getARGB(), trackListFill);
    for (int y = rowsTop; y < innerBottom; y += 7)
        EXPECT_EQ(shot.getPixelAt(body.getX() + trackList - 1, y).getARGB(), divider) << "divider at y " << y;
    EXPECT_EQ(shot.getPixelAt(body.getX() + trackList - 1, rowsTop - 3).getARGB(), divider) << "the corner's edge";
    EXPECT_EQ(shot.getPixelAt(body.getX() + trackList + 60, innerBottom - 20).getARGB(), canvasFill);
    EXPECT_EQ(shot.getPixelAt(body.getRight() - 40, innerBottom - 5).getARGB(), canvasFill);
    EXPECT_EQ(shot.getPixelAt(body.getX(), body.getCentreY()).getARGB(), divider);
    EXPECT_EQ(shot.getPixelAt(body.getRight() - 1, body.getCentreY()).getARGB(), divider);
    EXPECT_EQ(shot.getPixelAt(body.getCentreX(), body.getBottom() - 1).getARGB(), divider);

    // PLAY in the transport footer.
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    const auto cells = nolk::desktop::DesktopTransportFooter::cellBounds(bar.transportFooter.getWidth(),
                                                                         bar.transportFooter.getHeight());
    const auto play = cells[1] + bar.transportFooter.getPosition() + content.getPosition();
    const auto lineX = [&](const juce::Image& image) {
        return playheadLineX(image, body.getX() + trackList, body.getRight() - 14, rowsTop + 30);
    };
    const auto canvasLeft = body.getX() + trackList;
    // The pace is measured against the sound server's clock, which the song follows, rather
    // than the wall clock, which a loaded machine stretches.
    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(app.click(play.getCentre()));
    std::optional<int> first;
    const bool moved = waitUntil([&] { first = lineX(app.capture()); return first && *first > canvasLeft + 4; }, 30s);
    app.screenshot("song-timeline-after-play.png");
    ASSERT_TRUE(moved) << "no playhead line moved into the canvas; last at " << first.value_or(-1) << ", canvas at "
                       << canvasLeft;
    const auto firstAt = probe.zeroCrossings().samples;
    constexpr auto serverRate = JackTestServer::sampleRate;
    ASSERT_TRUE(probe.waitForFrames({ firstAt }, 2 * serverRate)) << "the server's clock stood still";
    const auto played = app.screenshot("song-timeline-playing.png");
    const auto secondAt = probe.zeroCrossings().samples;
    const auto second = lineX(played);
    ASSERT_TRUE(second.has_value()) << "the playhead line went away";

    // At 120 BPM the song runs 192 ticks a second: 44 px a second at 88 px a bar. The margin
    // covers the time a screenshot takes and the screen's lag behind the sound.
    const double seconds = static_cast<double>(secondAt - firstAt) / serverRate;
    const double pace = (*second - *first) / seconds;
    EXPECT_GT(*second, *first) << "the line did not move";
    EXPECT_GT(pace, 44.0 * 0.5);
    EXPECT_LT(pace, 44.0 * 1.6);

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

// The project: a 220 Hz tone on pad A1 in bars 1 and 2, an 880 Hz tone on pad A2 from bar 3, the
// transport's playhead stored at bar 3 (tick 768) and the song as the playback target.
SeededSong buildSongStoppedAtBarThree(const ApplicationUnderTest::SeededWav& low,
                                      const ApplicationUnderTest::SeededWav& high)
{
    SeedingSession seed;
    auto& patterns = seed.patterns();
    const auto lowPattern = patterns.createPattern(0, "LOW");
    const auto highPattern = patterns.createPattern(0, "HIGH");
    patterns.addEvent(lowPattern, 0, 0, nolk::sequencer::PadEventDefaults {});
    patterns.addEvent(highPattern, 1, 0, nolk::sequencer::PadEventDefaults {});
    EXPECT_NE(seed.arrangement().createDetachedPatternClips(patterns, lowPattern, 0), 0u);
    EXPECT_NE(seed.arrangement().createDetachedPatternClips(patterns, highPattern, 768), 0u);
    auto model = seed.project(nolk::domain::PlaybackTarget::song());
    auto state = juce::JSON::parse(juce::String(model.sequencerStateJson()));
    auto* transport = state.getProperty("Transport", {}).getDynamicObject();
    EXPECT_NE(transport, nullptr) << model.sequencerStateJson();
    if (transport != nullptr)
        transport->setProperty("playheadTick", 768);
    model.setSequencerStateJson(juce::JSON::toString(state).toStdString());
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(low));
    model.groups()[0].padTracks()[1].setAudioSampleSource(ApplicationUnderTest::sampleFor(high));
    return { std::move(model), { low, high } };
}

TEST(SongTimelineEndToEndTest, AfterAStartTheLineStandsAtTheStoredPlayheadWherePlayStarts)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    const ApplicationUnderTest::SeededWav low { "low", { 48000.0, 2, 48000, 16, GeneratedAudioFiles::sine(220.0, 48000.0, 0.6f) } };
    const ApplicationUnderTest::SeededWav high { "high", { 48000.0, 2, 48000, 16, GeneratedAudioFiles::sine(880.0, 48000.0, 0.6f) } };
    auto song = buildSongStoppedAtBarThree(low, high);
    ASSERT_TRUE(app.seedPackage(std::move(song.model), "STOPPED AT BAR 3", song.wavs).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    const auto lineX = [&](const juce::Image& image) {
        return playheadLineX(image, canvasLeft, body.getRight() - 14, body.getY() + 72);
    };
    // Bar 3 is two bars of 88 px to the right of bar 1.
    std::optional<int> line;
    EXPECT_TRUE(waitUntil([&] { line = lineX(app.capture()); return line && std::abs(*line - (canvasLeft + 176)) <= 3; }, 30s))
        << "the stopped line stands at " << line.value_or(-1) << ", bar 3 is at " << canvasLeft + 176;
    app.screenshot("song-timeline-stored-playhead.png");

    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    const auto cells = nolk::desktop::DesktopTransportFooter::cellBounds(bar.transportFooter.getWidth(),
                                                                         bar.transportFooter.getHeight());
    const auto play = cells[1] + bar.transportFooter.getPosition() + content.getPosition();
    probe.resetPeak();
    ASSERT_TRUE(app.click(play.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return probe.peak() > 0.1f; }, 30s)) << "PLAY sounded nothing";
    // The first half second heard: bar 3's tone. Bar 1's would have been 220 Hz.
    const auto from = probe.zeroCrossings();
    ASSERT_TRUE(probe.waitForFrames({ from.samples }, JackTestServer::sampleRate / 2)) << "the server's clock stood still";
    const auto pitch = probe.crossingFrequencyHz(from, probe.zeroCrossings());
    app.screenshot("song-timeline-stored-playhead-playing.png");
    EXPECT_NEAR(pitch, 880.0, 60.0) << "PLAY did not start where the line stood";
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
