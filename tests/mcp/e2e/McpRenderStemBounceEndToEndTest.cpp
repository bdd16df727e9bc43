// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client and by the user through keys and menus, with the stem service's stand-in on 127.0.0.1
// and a key saved in the fresh home. A stereo track "TONES" holds a 2 s 440 Hz clip and a 1 s
// 220 Hz clip. Both are bounced to a new track: the SONG page shows its row under the dimmed
// sources and HISTORY one more step; Ctrl+Z takes the track away and unmutes the clips, Edit >
// Redo brings it back. The bounced clip is split into two mono tracks panned hard left and right,
// the first clip's vocals are separated by the stand-in and imported, the master render lands in
// the library's "Renders" with sound in it, and Ctrl+S keeps every new track in project.json.
#include "McpApplicationSession.h"
#include "McpHistoryList.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/stems/StemServiceStandIn.h"
#include "tests/support/ImageComparison.h"

#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "mcp/McpJson.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

constexpr double toneRate = 48000.0;
constexpr const char* stemKey = "e2e-render-stem-key";

struct SeededTones
{
    nolk::domain::ProjectModel model;
    std::vector<ApplicationUnderTest::SeededWav> wavs;
};

// "TONES": the 2 s 440 Hz clip at tick 0 and the 1 s 220 Hz clip at tick 768 on one stereo
// track; the song is the playback target.
SeededTones buildTones(const juce::File& scratch)
{
    SeedingSession seed;
    const GeneratedAudio high { toneRate, 2, static_cast<std::int64_t>(2 * toneRate), 16,
                                GeneratedAudioFiles::sine(440.0, toneRate, 0.5f) };
    const GeneratedAudio low { toneRate, 2, static_cast<std::int64_t>(toneRate), 16,
                               GeneratedAudioFiles::sine(220.0, toneRate, 0.5f) };
    const auto highFile = scratch.getChildFile("a440.wav");
    const auto lowFile = scratch.getChildFile("a220.wav");
    EXPECT_TRUE(GeneratedAudioFiles::writeWav(highFile, high) && GeneratedAudioFiles::writeWav(lowFile, low));

    const auto first = seed.session.importAudioFileToSongTimeline(highFile, 0, seed.sequencer, 0, 0, "A440");
    EXPECT_TRUE(first.ok) << first.message;
    const auto second = seed.session.importAudioFileToSongTimeline(lowFile, 768, seed.sequencer, first.audioLaneId, 0,
                                                                   "A220");
    EXPECT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.audioTrackId, first.audioTrackId);
    EXPECT_TRUE(seed.session.renameAudioTrack(first.audioTrackId, "TONES"));
    seed.session.markSequencerStateDirty(seed.sequencer, false);
    auto wavs = std::vector { seed.seededWav(first.audioAssetId, high), seed.seededWav(second.audioAssetId, low) };
    auto model = seed.project(nolk::domain::PlaybackTarget::song());
    model.setName("MCP TONES");
    return { std::move(model), std::move(wavs) };
}

juce::var integers(std::initializer_list<juce::int64> values)
{
    juce::Array<juce::var> list;
    for (const auto value : values)
        list.add(value);
    return list;
}

// What the agent reads of the tracks and clips.
struct Timeline
{
    std::map<juce::String, juce::var> tracksByName;
    std::vector<juce::var> clips; // earliest first

    juce::var clipsOfTrack(juce::int64 trackId) const
    {
        juce::Array<juce::var> found;
        for (const auto& clip : clips)
            if (static_cast<juce::int64>(clip["audioTrackId"]) == trackId)
                found.add(clip);
        return found;
    }
};

Timeline timelineOf(const juce::var& state)
{
    Timeline timeline;
    if (const auto* tracks = state["audioTracks"].getArray())
        for (const auto& track : *tracks)
            timeline.tracksByName[track["name"].toString()] = track;
    if (const auto* clips = state["audioClips"].getArray())
        timeline.clips.assign(clips->begin(), clips->end());
    std::stable_sort(timeline.clips.begin(), timeline.clips.end(), [](const juce::var& a, const juce::var& b) {
        return static_cast<juce::int64>(a["timelineStartTick"]) < static_cast<juce::int64>(b["timelineStartTick"]);
    });
    return timeline;
}

// The two tone clips' muted flags, found by id.
bool sourcesMuted(const juce::var& state, juce::int64 first, juce::int64 second, bool muted)
{
    int matching = 0;
    if (const auto* clips = state["audioClips"].getArray())
        for (const auto& clip : *clips)
        {
            const auto id = static_cast<juce::int64>(clip["audioClipId"]);
            matching += (id == first || id == second) && static_cast<bool>(clip["muted"]) == muted ? 1 : 0;
        }
    return matching == 2;
}

// Runs of at least `minimum` pixels down a column that stand off the timeline's background.
std::vector<juce::Range<int>> bandsDown(const juce::Image& shot, int x, juce::Range<int> rows, juce::Colour background,
                                        int minimum)
{
    std::vector<juce::Range<int>> bands;
    int start = -1;
    for (int y = rows.getStart(); y <= rows.getEnd(); ++y)
    {
        const bool off = y < rows.getEnd() && ! near(shot.getPixelAt(x, y), background, 6);
        if (off && start < 0)
            start = y;
        if (! off && start >= 0)
        {
            if (y - start >= minimum)
                bands.emplace_back(start, y);
            start = -1;
        }
    }
    return bands;
}

float meanBrightness(const juce::Image& shot, Box area)
{
    double sum = 0.0;
    int count = 0;
    area = area.getIntersection(shot.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++count)
            sum += shot.getPixelAt(x, y).getPerceivedBrightness();
    return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

float peakOf(const juce::File& wav)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wav));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return 0.0f;
    juce::Range<float> levels[2];
    reader->readMaxLevels(0, reader->lengthInSamples, levels, 2);
    return std::max({ levels[0].getEnd(), -levels[0].getStart(), levels[1].getEnd(), -levels[1].getStart() });
}

// The tracks project.json holds, by id.
std::map<juce::int64, juce::var> savedTracksById(const juce::File& package)
{
    std::map<juce::int64, juce::var> tracks;
    const auto project = juce::JSON::parse(package.getChildFile("project.json"));
    if (const auto* saved = project["audioTracks"].getArray())
        for (const auto& track : *saved)
            tracks[static_cast<juce::int64>(track["id"])] = track;
    return tracks;
}

TEST(McpRenderStemBounceEndToEndTest, BounceSplitStemsAndRenderReachTheSongAndTheSavedProject)
{
    StemServiceWithRealStems service;
    McpApplicationSession session({ "NOLKSTUDIO_LALAL_API_BASE_URL=" + service.server.baseUrl().toStdString() });
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    ASSERT_TRUE(nolk::desktop::DesktopStemServiceKeyStore(app.home().getChildFile(".config/Nolk Studio/stem-service.key"))
                    .storeLicenseKey(stemKey));
    auto tones = buildTones(app.home());
    const auto package = app.seedPackage(std::move(tones.model), "MCP TONES", tones.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP TONES") << juce::JSON::toString(loaded);
    const auto seeded = timelineOf(session.succeed("nolk_get_project_state"));
    ASSERT_EQ(seeded.clips.size(), 2u);
    ASSERT_EQ(seeded.tracksByName.count("TONES"), 1u);
    const auto highClip = static_cast<juce::int64>(seeded.clips[0]["audioClipId"]);
    const auto lowClip = static_cast<juce::int64>(seeded.clips[1]["audioClipId"]);

    // The SONG timeline as it settled after the load; the tone clip's band down a column inside it.
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int clipX = body.getX() + metrics.trackList.getWidth() + 12;
    const auto background = nolk::ui::ThemeSettings().colour(nolk::ui::ThemeColourRole::timelineBackground);
    const juce::Range<int> bodyRows(body.getY() + 42, body.getBottom());
    juce::Image before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto previous = before;
            before = app.capture();
            return ! previous.isNull() && sameImage(previous.getClippedImage(body), before.getClippedImage(body))
                   && ! bandsDown(before, clipX, bodyRows, background, 20).empty();
        },
        60s))
        << "the SONG timeline never settled with the tone clip drawn";
    saveTestArtifact(before, "mcp-bounce-before.png");
    const auto sourceBand = bandsDown(before, clipX, bodyRows, background, 20).back();
    const Box sourceClip(clipX - 8, sourceBand.getStart(), 60, sourceBand.getLength());

    // The bounce: a new track "BOUNCE <id>" with its clip at tick 0, the sources muted.
    const auto bounced = session.succeed("nolk_bounce_to_new_track",
                                         object({ { "audioClipIds", integers({ highClip, lowClip }) } }));
    const auto bounceTrack = static_cast<juce::int64>(bounced["audioTrackId"]);
    const auto bounceName = "BOUNCE " + juce::String(bounceTrack);
    ASSERT_GT(bounceTrack, 0) << juce::JSON::toString(bounced);
    EXPECT_EQ(static_cast<juce::int64>(bounced["startTick"]), 0);
    EXPECT_TRUE(static_cast<bool>(bounced["mutedSourceAudioClips"]));
    EXPECT_FALSE(static_cast<bool>(bounced["mutedSourceMidiClips"]));
    {
        const auto state = session.succeed("nolk_get_project_state");
        const auto timeline = timelineOf(state);
        ASSERT_EQ(timeline.tracksByName.count(bounceName), 1u) << juce::JSON::toString(state["audioTracks"]);
        const auto bounceClips = timeline.clipsOfTrack(bounceTrack);
        ASSERT_EQ(bounceClips.size(), 1);
        EXPECT_EQ(static_cast<juce::int64>(bounceClips[0]["timelineStartTick"]), 0);
        EXPECT_TRUE(sourcesMuted(state, highClip, lowClip, true));
    }

    // The SONG page: a new clip band below the sources, which are drawn dimmer than before.
    juce::Image after;
    const auto bounceShown = [&] {
        after = app.capture();
        const auto bands = bandsDown(after, clipX, bodyRows, background, 20);
        const bool newRow = std::any_of(bands.begin(), bands.end(), [&](const auto& band) {
            return band.getStart() >= sourceBand.getEnd();
        });
        return newRow && meanBrightness(after, sourceClip) < 0.85f * meanBrightness(before, sourceClip);
    };
    EXPECT_TRUE(waitUntil(bounceShown, 60s)) << "no BOUNCE row under dimmed sources (mcp-bounce-song.png)";
    saveTestArtifact(after, "mcp-bounce-song.png");

    // HISTORY: the load and the bounce.
    ASSERT_TRUE(historyShowsRows(app, 2, "mcp-bounce-history.png"));

    // One Ctrl+Z takes the track away and unmutes the clips; Edit > Redo brings both back.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state", [&](const juce::var& state) {
        return state["audioTracks"].size() == 1 && sourcesMuted(state, highClip, lowClip, false);
    })) << "Ctrl+Z did not take the bounce back";
    {
        ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    ASSERT_TRUE(session.pollUntil("nolk_get_project_state", [&](const juce::var& state) {
        return timelineOf(state).tracksByName.count(bounceName) == 1 && sourcesMuted(state, highClip, lowClip, true);
    })) << "Edit > Redo did not bring the bounce back";

    // The bounced clip split into two mono tracks, panned hard left and right.
    const auto bounceClip = timelineOf(session.succeed("nolk_get_project_state")).clipsOfTrack(bounceTrack);
    ASSERT_EQ(bounceClip.size(), 1);
    const auto split = session.succeed("nolk_separate_audio_clip_lr",
                                       object({ { "audioClipId", bounceClip[0]["audioClipId"] } }));
    ASSERT_GT(static_cast<juce::int64>(split["leftAudioTrackId"]), 0) << juce::JSON::toString(split);
    ASSERT_GT(static_cast<juce::int64>(split["rightAudioTrackId"]), 0);
    EXPECT_TRUE(static_cast<bool>(split["sourceAudioClipMuted"]));
    {
        const auto state = session.succeed("nolk_get_project_state");
        int mono = 0;
        for (const auto& [name, track] : timelineOf(state).tracksByName)
            for (const auto* side : { "leftAudioTrackId", "rightAudioTrackId" })
                mono += static_cast<juce::int64>(track["audioTrackId"]) == static_cast<juce::int64>(split[side])
                                && track["channelMode"].toString() == "mono"
                            ? 1
                            : 0;
        EXPECT_EQ(mono, 2) << juce::JSON::toString(state["audioTracks"]);
    }

    // The first clip's vocals, polled to the job's end, arrive as tracks under "TONES".
    const auto started = session.succeed("nolk_separate_timeline_stem",
                                         object({ { "stem", "vocals" }, { "audioClipIds", integers({ highClip }) } }));
    const auto jobId = started["jobId"].toString();
    ASSERT_TRUE(jobId.isNotEmpty()) << juce::JSON::toString(started);
    juce::var job;
    ASSERT_TRUE(waitUntil(
        [&] {
            job = session.call("nolk_get_stem_separation_job", object({ { "jobId", jobId } }))["structuredContent"];
            return job.isObject() && ! static_cast<bool>(job["running"]);
        },
        180s))
        << juce::JSON::toString(job);
    ASSERT_TRUE(static_cast<bool>(job["succeeded"])) << juce::JSON::toString(job);
    EXPECT_EQ(static_cast<int>(job["importedTrackCount"]), 2);
    {
        const auto timeline = timelineOf(session.succeed("nolk_get_project_state"));
        EXPECT_EQ(timeline.tracksByName.count("TONES VOCAL"), 1u);
        EXPECT_EQ(timeline.tracksByName.count("TONES NO VOCAL"), 1u);
    }
    app.screenshot("mcp-bounce-split-stems.png");
    for (const auto& request : service.server.requests())
        EXPECT_EQ(request.header("X-License-Key"), request.path.rfind("/api/", 0) == 0 ? stemKey : "")
            << request.path;

    // The master render: a WAV with sound in it, in the library's "Renders".
    const auto rendered = session.succeed("nolk_render_song_master", object({ { "name", "tones master" } }));
    EXPECT_EQ(rendered["type"].toString(), "master") << juce::JSON::toString(rendered);
    ASSERT_EQ(rendered["files"].size(), 1) << juce::JSON::toString(rendered);
    const juce::File master(rendered["files"][0]["path"].toString());
    EXPECT_EQ(master.getParentDirectory(), app.library().getChildFile("Renders"));
    EXPECT_EQ(master.getFileExtension(), ".wav");
    ASSERT_TRUE(master.existsAsFile());
    EXPECT_GT(peakOf(master), 0.05f) << "the master render is silent";

    // Ctrl+S: project.json holds the bounce track, the two mono tracks panned hard left and right,
    // and the two stem tracks.
    const auto left = static_cast<juce::int64>(split["leftAudioTrackId"]);
    const auto right = static_cast<juce::int64>(split["rightAudioTrackId"]);
    const auto savedAll = [&] {
        const auto saved = savedTracksById(package);
        return saved.size() == 6 && saved.count(bounceTrack) == 1 && saved.count(left) == 1 && saved.count(right) == 1
               && saved.at(bounceTrack)["name"].toString() == bounceName;
    };
    ASSERT_TRUE(app.saveWithCtrlS(savedAll))
        << juce::JSON::toString(juce::JSON::parse(package.getChildFile("project.json"))["audioTracks"]);
    const auto saved = savedTracksById(package);
    for (const auto& [id, pan] : { std::pair { left, -1.0 }, std::pair { right, 1.0 } })
    {
        EXPECT_EQ(saved.at(id)["channelMode"].toString(), "mono") << juce::JSON::toString(saved.at(id));
        EXPECT_EQ(static_cast<double>(saved.at(id)["mix"]["pan"]), pan) << juce::JSON::toString(saved.at(id));
    }
    juce::StringArray names;
    for (const auto& [id, track] : saved)
        names.add(track["name"].toString());
    EXPECT_TRUE(names.contains("TONES VOCAL") && names.contains("TONES NO VOCAL")) << names.joinIntoString(", ");
}

} // namespace
