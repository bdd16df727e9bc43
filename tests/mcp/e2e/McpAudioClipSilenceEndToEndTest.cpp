// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client and by the user through keys and menus: a package with a 1 s tone, 2 s of silence and
// 1 s of tone on one track is loaded; "nolk_remove_silence_from_audio_clip", polled to its end,
// leaves two clips on the SONG page and one step in HISTORY; Ctrl+Z gives one clip back and
// Edit > Redo the two; the first is reversed by the agent and Ctrl+S keeps both in project.json.
#include "McpApplicationSession.h"
#include "McpHistoryList.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "domain/PlaybackTarget.h"
#include "domain/ProjectModel.h"
#include "mcp/McpJson.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

constexpr double gappedClipRate = 44100.0;

// "MCP SILENCE" in the library: one audio track whose clip at tick 0 holds 1 s of tone, 2 s of
// zeros and 1 s of tone; the song is the playback target.
juce::File seedSilencePackage(ApplicationUnderTest& app, const TemporaryFolder& folder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = app.library();
    options.operationsDirectory = folder.file("operations");
    auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::runtime::EngineSessionSequencer sequencer { *engine };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.setName("MCP SILENCE");
    nolk::runtime::ProjectSession writer { std::move(model), nolk::project::ProjectLibraryService { options } };

    GeneratedAudio gapped;
    gapped.sampleRate = gappedClipRate;
    gapped.numFrames = static_cast<std::int64_t>(4 * gappedClipRate);
    gapped.bitsPerSample = 32;
    const auto tone = GeneratedAudioFiles::sine(440.0, gappedClipRate, 0.5f);
    gapped.sample = [tone](int channel, std::int64_t frame) {
        return frame < static_cast<std::int64_t>(gappedClipRate) || frame >= static_cast<std::int64_t>(3 * gappedClipRate)
                   ? tone(channel, frame)
                   : 0.0f;
    };
    const auto file = folder.file("gapped.wav");
    if (! GeneratedAudioFiles::writeWav(file, gapped))
        return {};
    const auto imported = writer.importAudioFileToSongTimeline(file, 0, sequencer, 0, 0, "GAPPED");
    if (! imported.ok)
    {
        ADD_FAILURE() << imported.message;
        return {};
    }
    writer.setActivePlaybackTarget(nolk::domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("MCP SILENCE", &sequencer);
    if (! saved.ok)
    {
        ADD_FAILURE() << saved.message;
        return {};
    }
    return writer.getCurrentProjectLocation();
}

// The project's audio clips as the agent reads them, earliest first.
std::vector<juce::var> audioClips(McpApplicationSession& session)
{
    const auto state = session.succeed("nolk_get_project_state");
    std::vector<juce::var> clips;
    if (const auto* listed = state["audioClips"].getArray())
        clips.assign(listed->begin(), listed->end());
    std::sort(clips.begin(), clips.end(), [](const juce::var& a, const juce::var& b) {
        return static_cast<juce::int64>(a["timelineStartTick"]) < static_cast<juce::int64>(b["timelineStartTick"]);
    });
    return clips;
}

bool clipCountIs(McpApplicationSession& session, std::size_t count)
{
    return session.pollUntil("nolk_get_project_state", [count](const juce::var& state) {
        return state["audioClips"].isArray() && static_cast<std::size_t>(state["audioClips"].size()) == count;
    });
}

// The clips of the saved package's arrangement, earliest first.
std::vector<nolk::sequencer::AudioClip> savedClips(const juce::File& package)
{
    std::vector<nolk::sequencer::AudioClip> clips;
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return clips;
    const auto& arrangement = engine->getSequencerArrangement();
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index))
            for (const auto id : lane->audioClipIds)
                if (const auto* clip = arrangement.findAudioClip(id))
                    clips.push_back(*clip);
    std::sort(clips.begin(), clips.end(),
              [](const auto& a, const auto& b) { return a.timelineStartTick < b.timelineStartTick; });
    return clips;
}

TEST(McpAudioClipSilenceEndToEndTest, AnAgentsSilenceRemovalIsOneUndoableStepAndItsReverseIsSaved)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    TemporaryFolder folder;
    const auto package = seedSilencePackage(app, folder);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP SILENCE") << juce::JSON::toString(loaded);
    const auto before = audioClips(session);
    ASSERT_EQ(before.size(), 1u);
    const auto clipId = static_cast<juce::int64>(before[0]["audioClipId"]);

    // The main window with the song timeline, as it settled after the load.
    juce::Image oneClip;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto previous = oneClip;
            oneClip = app.capture();
            return ! oneClip.isNull() && ! previous.isNull() && previous.getBounds() == oneClip.getBounds()
                   && changedPixels(previous, oneClip, oneClip.getBounds())
                          < oneClip.getWidth() * oneClip.getHeight() / 100;
        },
        60s))
        << "the window never settled";
    saveTestArtifact(oneClip, "mcp-silence-one-clip.png");

    // The job, polled to its end.
    const auto generation = static_cast<int>(session.succeed("nolk_get_project_state")["modelGeneration"]);
    const auto started = session.succeed("nolk_remove_silence_from_audio_clip",
                                         object({ { "audioClipId", clipId }, { "expectedGeneration", generation } }));
    ASSERT_EQ(started["status"].toString(), "running") << juce::JSON::toString(started);
    juce::var job;
    ASSERT_TRUE(waitUntil(
        [&] {
            job = session.call("nolk_get_job_status", object({ { "jobId", started["jobId"] } }))["structuredContent"];
            return job["status"].toString() != "running";
        },
        120s));
    EXPECT_EQ(job["status"].toString(), "succeeded") << juce::JSON::toString(job);
    EXPECT_EQ(job["message"].toString(), "Removed 1 silence ranges");
    ASSERT_EQ(audioClips(session).size(), 2u);

    juce::Image twoClips;
    EXPECT_TRUE(waitUntil(
        [&] {
            twoClips = app.capture();
            return changedPixels(oneClip, twoClips, oneClip.getBounds()) > oneClip.getWidth() * oneClip.getHeight() / 400;
        },
        60s))
        << "the song timeline did not change";
    saveTestArtifact(twoClips, "mcp-silence-two-clips.png");

    // View > History lists the load and the removal.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 2, "mcp-silence-history.png"));

    // One Ctrl+Z gives the one clip back; Edit > Redo the two.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(clipCountIs(session, 1)) << "Ctrl+Z did not bring the one clip back";
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    ASSERT_TRUE(clipCountIs(session, 2)) << "Edit > Redo did not cut again";

    // The agent reverses the first clip; Ctrl+S keeps the two clips, the first reversed.
    const auto clips = audioClips(session);
    ASSERT_EQ(clips.size(), 2u);
    const auto reversed = session.succeed("nolk_set_audio_clip_reverse",
                                          object({ { "audioClipId", clips[0]["audioClipId"] } }));
    EXPECT_TRUE(static_cast<bool>(reversed["reverse"])) << juce::JSON::toString(reversed);
    EXPECT_TRUE(static_cast<bool>(reversed["changed"]));
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = savedClips(package);
        return saved.size() == 2 && saved[0].reverse && ! saved[1].reverse;
    })) << "project.json does not hold the two clips with the first reversed";
}

} // namespace
