// The real application with a fresh home, JACK's dummy device and a private 1280 x 720 display, on
// a saved project whose track 1 plays a 20 s stereo sine at half amplitude from bar 1 with the
// song as target: the clip's waveform shows in the track colour, from centre - 0.23 h to
// centre + 0.23 h, and stays shown through two zoom steps; Space lights the track's sidebar meter,
// which goes dark after STOP; SIGINT ends the application cleanly.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;
using Clock = std::chrono::steady_clock;

void writeProject(const juce::File& library, const TemporaryFolder& folder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = folder.file("operations");
    auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::runtime::EngineSessionSequencer sequencer { *engine };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.setName("WAVEFORMS");
    nolk::runtime::ProjectSession writer { std::move(model), nolk::project::ProjectLibraryService { options } };
    GeneratedAudio tone;
    tone.sampleRate = 48000.0;
    tone.numFrames = 20 * 48000;
    tone.sample = GeneratedAudioFiles::sine(330.0, 48000.0, 0.5f);
    const auto file = folder.file("tone.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, tone));
    const auto imported = writer.importAudioFileToSongTimeline(file, 0, sequencer, 0, 0, "TONE");
    ASSERT_TRUE(imported.ok) << imported.message;
    writer.setActivePlaybackTarget(nolk::domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("WAVEFORMS", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
}

struct Band
{
    int clipTop = -1;
    int clipBottom = -1;
    int litTop = -1;
    int litBottom = -1;
};

TEST(SongTimelineWaveformEndToEndTest, TheClipShowsItsWaveformAndTheSidebarMeterLightsWhilePlaying)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    TemporaryFolder folder;
    ASSERT_TRUE(app.library().createDirectory());
    ASSERT_NO_FATAL_FAILURE(writeProject(app.library(), folder));
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const nolk::ui::ThemeSettings theme;
    const auto colour = [&](Role role) { return theme.colour(role); };
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto body = metrics.timelineBody + origin;
    const auto toolbar = metrics.timelineToolbar + origin;
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // The clip's fill (the track colour, accent by default, at 0.2), its outline at 0.92 and a
    // waveform column at 0.86 over the fill.
    const auto fill = colour(Role::timelineBackground).overlaidWith(colour(Role::accent).withAlpha(0.2f));
    const auto outline = colour(Role::timelineBackground).overlaidWith(colour(Role::accent).withAlpha(0.92f));
    const auto column = fill.overlaidWith(colour(Role::accent).withAlpha(0.86f));

    // The clip's outline and the lit run of one column inside it.
    const auto bandAt = [&](const juce::Image& shot, int x) {
        Band band;
        for (int y = body.getY() + 42; y < body.getBottom() - 14; ++y)
        {
            const auto pixel = shot.getPixelAt(x, y);
            if (coloursNear(pixel, outline, 12))
            {
                if (band.clipTop < 0)
                    band.clipTop = y;
                band.clipBottom = y;
            }
            if (coloursNear(pixel, column, 12))
            {
                if (band.litTop < 0)
                    band.litTop = y;
                band.litBottom = y;
            }
        }
        return band;
    };
    // The waveform area is the clip less 4 px inside its outline, top and bottom.
    const auto bandIsRight = [&](const Band& band) {
        if (band.clipTop < 0 || band.litTop < 0)
            return false;
        const float top = static_cast<float>(band.clipTop + 4 + 4);
        const float height = static_cast<float>(band.clipBottom + 1 - band.clipTop - 16);
        const float centre = top + height / 2.0f;
        return std::abs(static_cast<float>(band.litTop) - (centre - 0.23f * height)) <= 1.5f
               && std::abs(static_cast<float>(band.litBottom + 1) - (centre + 0.23f * height)) <= 1.5f;
    };
    const auto litColumns = [&](const juce::Image& shot) {
        int lit = 0;
        for (int x = canvasLeft + 20; x < canvasLeft + 300; x += 10)
            lit += bandAt(shot, x).litTop >= 0 ? 1 : 0;
        return lit;
    };

    const auto loaded = Clock::now();
    const bool drawn = waitUntil([&] { return bandIsRight(bandAt(app.capture(), canvasLeft + 150)); }, 30s);
    const auto drawnAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - loaded);
    auto shot = app.screenshot("song-waveform-loaded.png");
    const auto band = bandAt(shot, canvasLeft + 150);
    ASSERT_TRUE(drawn) << "clip " << band.clipTop << ".." << band.clipBottom << ", lit " << band.litTop << ".."
                       << band.litBottom;
    // How soon is the tile worker's pace (bench/desktop_waveform_tiles_bench.cpp); on a loaded
    // machine the screen capture alone can take seconds, so the time is only reported.
    std::cout << "[ waveform ] drawn " << drawnAfter.count() << " ms after the load\n";
    // Unlit beyond the band, inside the clip.
    EXPECT_FALSE(coloursNear(shot.getPixelAt(canvasLeft + 150, band.litTop - 2), column, 12));
    EXPECT_FALSE(coloursNear(shot.getPixelAt(canvasLeft + 150, band.litBottom + 2), column, 12));
    EXPECT_GT(litColumns(shot), 25);

    // Two zoom steps: 50 ms after each the clip still shows its waveform (a tile of the previous
    // zoom or the peaks), and the band is right again once the new tiles are in.
    const juce::Rectangle<int> zoomIn { toolbar.getRight() - 12 - 38, toolbar.getY() + 6, 38, 30 };
    for (int step = 0; step < 2; ++step)
    {
        ASSERT_TRUE(app.click(zoomIn.getCentre()));
        // The 50 ms are what is looked at: the picture a moment after the click.
        juce::Thread::sleep(50);
        shot = app.capture();
        EXPECT_GT(litColumns(shot), 20) << "zoom step " << step;
        EXPECT_TRUE(waitUntil([&] { return bandIsRight(bandAt(app.capture(), canvasLeft + 150)); }, 30s))
            << "zoom step " << step;
        shot = app.screenshot("song-waveform-zoom-" + juce::String(step + 1) + ".png");
    }

    // Space plays: the track row's sidebar meter lights (its 22 px column ends 8 px before the
    // list's right edge; two 6 px bars inset 3 px, 4 px apart).
    const int meterX = canvasLeft - 30 + 3;
    const auto meterLit = [&](const juce::Image& image) {
        int lit = 0;
        for (int y = band.clipTop - 4; y <= band.clipBottom + 4; ++y)
            for (const int x : { meterX + 1, meterX + 4, meterX + 11, meterX + 14 })
                lit += coloursNear(image.getPixelAt(x, y), colour(Role::meterActive), 30) ? 1 : 0;
        return lit;
    };
    ASSERT_TRUE(app.click({ body.getX() + 40, body.getBottom() - 20 }));
    ASSERT_TRUE(app.input().key("space"));
    const bool lit = waitUntil([&] { return meterLit(app.capture()) > 4; }, 30s);
    app.screenshot("song-waveform-meter-playing.png");
    ASSERT_TRUE(lit) << "the sidebar meter never lit";
    ASSERT_TRUE(app.input().key("space"));
    const auto stopped = Clock::now();
    const bool dark = waitUntil([&] { return meterLit(app.capture()) == 0; }, 30s);
    const auto darkAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
    app.screenshot("song-waveform-meter-stopped.png");
    ASSERT_TRUE(dark) << "the sidebar meter stayed lit";
    // The fall's pace is the meter's own rule, proven on a test clock; a loaded machine adds
    // seconds of capture and message-thread delay, so the time is only reported.
    std::cout << "[ waveform ] meter dark " << darkAfter.count() << " ms after STOP\n";

    const auto code = app.interrupt(10s);
    ASSERT_TRUE(code.has_value()) << "no exit within 10 s of SIGINT";
    EXPECT_EQ(*code, 0);
}

} // namespace
