// The real application with a fresh home on a private 1280 x 720 display, pointed at the stem
// service's stand-in on 127.0.0.1, on a package with pattern "BEAT" at bar 1 and a stereo audio
// track "Beat" holding a one-second clip at bar 1. On the STEMS page a typed key is saved and
// MINUTES LEFT shows the stand-in's 12.5 minutes; on the SONG page the clip's SEPARATE STEMS >
// VOCAL shows the card while the service works, then the two stems arrive as tracks under
// "Beat" in one undo step. Saved with Ctrl+S, the package holds both tracks with their audio;
// the stand-in was asked to delete the upload, and no download folder is left anywhere.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SettingsDialogOnScreen.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/stems/StemServiceStandIn.h"
#include "tests/desktop/timeline/SongClipMenuOnScreen.h"
#include "tests/support/ImageComparison.h"

#include "project/ProjectLibraryService.h"
#include "sequencer/AudioClip.h"
#include "sequencer/PadEventDefaults.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;
using nolk::audio::test::FakeLalalServer;
using nolk::audio::test::ScriptedAnswer;

constexpr const char* typedKey = "e2e-key-5150";

// A second of 440 Hz on the track "Beat" at bar 1, under pattern "BEAT".
SeededSong buildStemsSong(const juce::File& scratch)
{
    SeedingSession seed;
    seed.addBeatPattern({ { 0, 0 } }, SeedingSession::Placement::sequenceBlock);
    const auto tone = seed.importTone(scratch, "tone.wav", 440.0, 1.0);
    EXPECT_TRUE(seed.session.renameAudioTrack(tone.imported.audioTrackId, "Beat"));
    return seed.song({ tone.wav });
}

// What the saved package holds of the separation.
struct SavedSeparation
{
    std::vector<std::string> trackNames;
    bool sourceMuted = false;
    int stemClipsWithAudio = 0;
};

std::optional<SavedSeparation> savedSeparation(const juce::File& package)
{
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    const auto engine = loaded.ok ? loadSavedSequencerState(package) : nullptr;
    if (engine == nullptr)
        return std::nullopt;
    SavedSeparation saved;
    const auto& tracks = loaded.document.model().audioTracks();
    for (const auto& track : tracks)
        saved.trackNames.push_back(track.name());
    const auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
    {
        const auto* clip = arrangement.getAudioClipAt(i);
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        if (lane == nullptr)
            continue;
        for (std::size_t t = 0; t < tracks.size(); ++t)
        {
            if (tracks[t].id() != lane->outputRouteId)
                continue;
            if (t == 0)
                saved.sourceMuted = clip->muted;
            nolk::sequencer::AudioAssetMetadata metadata;
            if (t > 0 && arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata)
                && package.getChildFile(juce::String(metadata.asset.packageRelativeAssetPath)).existsAsFile())
                ++saved.stemClipsWithAudio;
        }
    }
    return saved;
}

std::string describeSeparation(const std::optional<SavedSeparation>& saved)
{
    if (!saved)
        return "no package";
    std::string text = "muted " + std::to_string(saved->sourceMuted) + ", stem clips with audio "
                       + std::to_string(saved->stemClipsWithAudio) + ", tracks";
    for (const auto& name : saved->trackNames)
        text += " '" + name + "'";
    return text;
}

juce::StringArray downloadFoldersUnder(const juce::File& root)
{
    juce::StringArray found;
    for (const auto& folder : root.findChildFiles(juce::File::findDirectories, true, "lalal-stems-*"))
        found.add(folder.getFullPathName());
    return found;
}

TEST(TimelineStemsEndToEndTest, AClipIsSeparatedIntoTwoTracksFromItsMenuAndSaved)
{
    StemServiceWithRealStems service;
    auto& server = service.server;
    server.script(FakeLalalServer::api("/limits/minutes_left/"), { ScriptedAnswer::json(R"({"minutes_left": 12.5})") });
    // The service's check holds its answer until the card has been looked at.
    auto held = std::make_shared<HeldAnswers>();
    server.onRequest([held](const nolk::audio::test::RecordedRequest& request) {
        if (request.path == FakeLalalServer::api("/check/"))
            held->hold(120s);
    });

    ApplicationUnderTest app({ "1280x720x24", false, 128,
                               { "NOLKSTUDIO_LALAL_API_BASE_URL=" + server.baseUrl().toStdString() } });
    ASSERT_EQ(app.problem(), "");
    auto song = buildStemsSong(app.home());
    const auto package = app.seedPackage(std::move(song.model), "STEMS", song.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const auto content = app.content();
    const Box local(0, 0, content.getWidth(), content.getHeight());
    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };

    // --- STEMS page: a typed key, SAVE KEY, MINUTES LEFT -------------------------------------------
    const SettingsDialogOnScreen dialog(content);
    const auto pageArea = dialog.pageArea;
    const auto dialogShown = [&] { return dialog.shownIn(app.capture()); };
    ASSERT_TRUE(dialog.open(app)) << "the settings button opened no panel";
    // The STEMS page: the key field, then four buttons in a row, then the status line.
    const juce::Point<int> keyField(pageArea.getX() + 100, pageArea.getY() + 90 + 19);
    const int buttonWidth = (pageArea.getWidth() - 24) / 4;
    const auto buttonArea = [&](int index) {
        return Box(pageArea.getX() + index * (buttonWidth + 8), pageArea.getY() + 138, buttonWidth, 36);
    };
    const Box statusLine(pageArea.getX(), pageArea.getY() + 184, 728, 44);
    const auto secondary = role(Role::secondaryText);
    const auto accent = role(Role::accent);
    // STEMS is the third tab.
    ASSERT_TRUE(dialog.showPage(app, 2)) << "the STEMS tab";
    ASSERT_TRUE(waitUntil([&] { return dialog.underlineRowsIn(app.capture(), 2) == 3; }, 60s)) << "the STEMS tab";
    ASSERT_TRUE(app.click(keyField));
    ASSERT_TRUE(app.input().type(typedKey, 40ms));
    ASSERT_TRUE(app.click(buttonArea(0).getCentre())) << "SAVE KEY";
    // CREATE ACCOUNT as it looks enabled; it is disabled while the check runs.
    const auto createAccountEnabled = app.capture().getClippedImage(buttonArea(3)).createCopy();
    ASSERT_TRUE(app.click(buttonArea(2).getCentre())) << "MINUTES LEFT";
    const auto minutesChecks = [&] {
        int checks = 0;
        for (const auto& request : server.requestsTo(FakeLalalServer::api("/limits/minutes_left/")))
            checks += request.header("X-License-Key") == typedKey ? 1 : 0;
        return checks;
    };
    ASSERT_TRUE(waitUntil([&] { return minutesChecks() == 1; }, 60s)) << "MINUTES LEFT asked nothing with the key";
    ASSERT_TRUE(waitUntil([&] {
        const auto shot = app.capture();
        return sameImage(shot.getClippedImage(buttonArea(3)), createAccountEnabled)
               && countNear(shot, statusLine, secondary, 40) > 40 && countNear(shot, statusLine, accent, 30) == 0;
    }, 60s)) << "the check never ended, or ended with a warning";
    app.screenshot("stems-minutes-left.png");
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 60s)) << "Escape left the settings open";

    // --- SONG page: the clip's SEPARATE STEMS > VOCAL -------------------------------------------
    const nolk::ui::ThemeSettings theme;
    const auto background = theme.colour(Role::timelineBackground);
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // Group A's row (32 px) under the 42 px band, then the audio track's row (44 px).
    const int audioY = body.getY() + 42 + 32 + 22;
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const juce::Point<int> clip { xOfTick(40), audioY + 4 };
    const juce::Point<int> emptySpot { xOfTick(1500), audioY };
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(app.capture().getPixelAt(clip.x, audioY), background, 4); }, 30s))
        << "the audio clip is not drawn";

    // The menu of a right-click opens below the point: 4 px margin, 40 px rows; SEPARATE STEMS is
    // its ninth row, and its submenu opens to the right of it.
    const auto stemsRow = songClipMenuRowCentre(clip, 8);
    const int vocalY = stemsRow.y + 4 + 40;
    int submenuLeft = -1;
    const auto submenuShown = [&] {
        const auto left = songClipSubmenuLeft(app.capture(), clip, vocalY - 14);
        submenuLeft = left.value_or(-1);
        return left.has_value();
    };
    const auto before = app.capture().getPixelAt(emptySpot.x, emptySpot.y);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) // a click may go unanswered under load
    {
        ASSERT_TRUE(app.click(clip, 3));
        if (!waitUntil([&] { return songClipMenuShown(app.capture(), clip); }, 20s))
            continue;
        ASSERT_TRUE(app.click(stemsRow));
        opened = waitUntil(submenuShown, 30s);
    }
    ASSERT_TRUE(opened) << "no SEPARATE STEMS submenu";
    const auto submenuShot = app.screenshot("stems-submenu.png");
    // A submenu that would leave the window moves up: VOCAL is the first row under its top edge,
    // found up its left margin from the SEPARATE STEMS row.
    int submenuTop = vocalY - 14;
    while (submenuTop > 0 && nearSongClipMenuFill(submenuShot.getPixelAt(submenuLeft + 5, submenuTop - 1)))
        --submenuTop;
    const juce::Point<int> vocal { submenuLeft + 40, submenuTop + 4 + 20 };
    ASSERT_TRUE(app.click(vocal));

    // The card darkens the window while the service works (its check is held until now).
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(app.capture().getPixelAt(emptySpot.x, emptySpot.y), before, 4); },
                          60s))
        << "no stem separation card";
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(FakeLalalServer::api("/check/")).empty(); }, 60s))
        << "the service was never asked for the task";
    app.screenshot("stems-progress-card.png");
    held->release();
    ASSERT_TRUE(waitUntil([&] { return coloursNear(app.capture().getPixelAt(emptySpot.x, emptySpot.y), before, 4); },
                          120s))
        << "the card never hid";
    // Two new rows below "Beat": the canvas draws their clips at bar 1.
    ASSERT_TRUE(waitUntil([&] {
        const auto shot = app.capture();
        return !coloursNear(shot.getPixelAt(clip.x, audioY + 44), background, 4)
               && !coloursNear(shot.getPixelAt(clip.x, audioY + 88), background, 4);
    }, 60s)) << "the stem tracks are not drawn";
    app.screenshot("stems-imported.png");

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); }))
        << "View > History does not list the one separation step";
    app.screenshot("stems-history.png");
    ASSERT_TRUE(history.close());

    const auto separated = [&] {
        const auto saved = savedSeparation(package);
        return saved && saved->sourceMuted && saved->stemClipsWithAudio == 2
               && saved->trackNames == std::vector<std::string> { "Beat", "Beat VOCAL", "Beat NO VOCAL" };
    };
    ASSERT_TRUE(app.saveWithCtrlS(separated)) << describeSeparation(savedSeparation(package));
    EXPECT_TRUE(waitUntil([&] { return service.deletesOf("source-1") == 1; }, 60s)) << "the upload stayed on the service";
    EXPECT_EQ(downloadFoldersUnder(app.home()).joinIntoString(", "), "");
    for (const auto& request : server.requests())
        EXPECT_EQ(request.header("X-License-Key"), request.path.rfind("/api/", 0) == 0 ? typedKey : "")
            << request.path;
    EXPECT_FALSE(app.home().findChildFiles(juce::File::findFiles, true, "*settings*").isEmpty());
    for (const auto& file : app.home().findChildFiles(juce::File::findFiles, true, "*settings*"))
        EXPECT_FALSE(file.loadFileAsString().contains(typedKey)) << file.getFullPathName();
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
