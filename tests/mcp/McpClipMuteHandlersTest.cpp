// The two clip mute tools on the controller's own project undo gesture: audio clips 3, 5 and 9
// exist (4 went again), and MIDI clips 1 and 2.
#include "McpControllerUndoHooks.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/HeadlessMcpHost.h"
#include "host/McpProjectScenario.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpClipMuteHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Builds the clips straight in the arrangement and runs the mute tools against them. The known ids
// let the tests name clips by number, and the playback target starts as the pattern.
class McpClipMuteHandlersTest : public ::testing::Test
{
protected:
    McpClipMuteHandlersTest()
    {
        // Made in the body because the hooks need the session and sequencer of a host that is
        // already built.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
        EXPECT_TRUE(arrangement().registerAudioAssetMetadata(mcpLoopAsset()));
        const auto lane = arrangement().createAudioLane(1, false);
        // Ids follow creation order from 1, so index 8 gives clip 9 at 8 * 384 = 3072. The ids are
        // checked because the tests depend on them.
        for (std::int64_t index = 0; index < 9; ++index)
            EXPECT_EQ(arrangement().createAudioClip(lane, 1, index * 384, 384, 0, 48000),
                      static_cast<std::uint64_t>(index + 1));
        // Leaves a gap in the ids: 4 lies within the range in use but names no clip, which the
        // refusal cases need.
        EXPECT_TRUE(arrangement().deleteAudioClip(4));
        EXPECT_EQ(arrangement().createMidiClip(7, 0, 384), 1u);
        EXPECT_EQ(arrangement().createMidiClip(7, 384, 384), 2u);
        // The clips were made without going through the session, so it has to be told that the
        // sequencer state changed.
        host.session().markSequencerStateDirty(host.sequencer(), false);
        // With the pattern as target, songRefreshed starts out false. A test that wants the song
        // to be refreshed sets the song as target itself.
        host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    }

    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }

    juce::var muteAudio(const juce::var& arguments) { return handlers::setAudioClipMute(host.service())(arguments); }
    juce::var muteMidi(const juce::var& arguments) { return handlers::setMidiClipMute(host.service())(arguments); }

    std::vector<std::uint64_t> mutedAudioClips()
    {
        std::vector<std::uint64_t> ids;
        // Walks by position and reads the id from the clip, since position and id differ, all the
        // more after clip 4 is gone.
        for (int index = 0; index < arrangement().getAudioClipCount(); ++index)
            if (const auto* clip = arrangement().getAudioClipAt(index); clip->muted)
                ids.push_back(clip->audioClipId);
        return ids;
    }

    bool songRefreshed() const
    {
        // Uses the engine's playback source as the sign of a refresh. Nothing here sets it back,
        // so a test has to check for "not refreshed" before it makes a change that refreshes.
        return engine().getSequencerPlaybackSourceKind() == audio::SequencerPlaybackSourceKind::song;
    }
    // The cast only lets const helpers reach the engine for reading. The host member is not itself
    // const, so casting is well defined.
    const audio::PadAuditionEngine& engine() const { return const_cast<HeadlessMcpHost&>(host).audioEngine(); }

    Names history() { return hooks->undoService.visibleUndoNames(); }

    // The undo history records only on the message thread.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Declared between the JUCE initialiser and the host: the host's callback refers to this
    // pointer, and destruction runs in reverse, with the host first and JUCE last.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

TEST_F(McpClipMuteHandlersTest, IdsAreMergedCheckedBeforeTheFlagAndRefusedWithoutAChange)
{
    struct Case
    {
        // Chooses the tool that the case calls: MIDI if true, audio if false.
        bool midi;
        juce::var arguments;
        std::string error;
    };
    // An empty id list counts as no id at all. In the lists with a valid id beside an unknown one
    // (4 with 9, 1 with 3), the whole call is refused and the valid clip is left alone. The number
    // 1 is not taken as true for the flag.
    const std::vector<Case> cases {
        { true, json::object({ { "midiClipIds", juce::Array<juce::var>() }, { "muted", true } }),
          "Provide midiClipId or midiClipIds" },
        { false, json::object({ { "muted", true } }), "Provide audioClipId or audioClipIds" },
        { false, json::object({ { "audioClipIds", juce::Array<juce::var> { 4, 9 } }, { "muted", true } }),
          "Unknown audioClipId 4" },
        { true, json::object({ { "midiClipIds", juce::Array<juce::var> { 1 } }, { "midiClipId", 3 } }),
          "Unknown midiClipId 3" },
        // Bad ids are reported before the missing flag.
        { false, json::object({ { "audioClipId", 4 } }), "Unknown audioClipId 4" },
        { false, json::object({ { "audioClipIds", juce::Array<juce::var> { 0 } } }), "audioClipIds ids must be positive" },
        { false, json::object({ { "audioClipId", juce::int64 { 2147483648 } }, { "muted", true } }),
          "audioClipId must be between 1 and 2147483647" },
        { false, json::object({ { "audioClipIds", juce::Array<juce::var> { 3 } } }), "Missing required argument: muted" },
        { true, json::object({ { "midiClipId", 1 }, { "muted", 1 } }), "muted must be a boolean" },
    };

    // Taken once before the loop, so the comparisons after it cover all the cases together.
    const auto generation = host.session().getModelGeneration();
    const auto state = host.sequencer().saveSequencerStateJson();
    for (const auto& [midi, arguments, error] : cases)
    {
        SCOPED_TRACE(json::toOneLineText(arguments).toStdString());
        // The structured bindings are captured through named references because C++17 does not let
        // a lambda capture them directly.
        EXPECT_EQ(messageOf([&, &midi = midi, &arguments = arguments] { midi ? muteMidi(arguments) : muteAudio(arguments); }), error);
    }
    // No hook was called, so the refusals came before any undo gesture was opened.
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    EXPECT_EQ(host.sequencer().saveSequencerStateJson(), state);
}

TEST_F(McpClipMuteHandlersTest, EachClipIsTreatedOnceInAscendingOrder)
{
    // The list and the single id are merged: 5, 3, 5 and 3 become 3 and 5, and the undo step below
    // counts 2 clips, not 4.
    const auto answer = muteAudio(json::object(
        { { "audioClipIds", juce::Array<juce::var> { 5, 3, 5 } }, { "audioClipId", 3 }, { "muted", true } }));
    // Compares the whole text, so the order of the members is fixed too. The generation is read
    // after the call and must be the new one.
    EXPECT_EQ(json::toOneLineText(answer),
              R"({"ok": true, "modelGeneration": )" + juce::String(host.session().getModelGeneration())
                  + R"(, "changed": true, "muted": true, "audioClipIds": [3, 5]})");
    EXPECT_EQ(mutedAudioClips(), (std::vector<std::uint64_t> { 3, 5 }));
    EXPECT_EQ(host.session().getProject().sequencerStateJson(), host.sequencer().saveSequencerStateJson())
        << "stored in the project";

    // A single clip gives an undo name without a number, while two clips give "2 timeline MIDI
    // clips".
    muteAudio(json::object({ { "audioClipId", 9 }, { "muted", true } }));
    muteMidi(json::object({ { "midiClipIds", juce::Array<juce::var> { 2, 1 } }, { "muted", true } }));
    EXPECT_TRUE(arrangement().findMidiClip(1)->muted);
    EXPECT_TRUE(arrangement().findMidiClip(2)->muted);
    muteMidi(json::object({ { "midiClipId", 2 }, { "muted", false } }));
    EXPECT_FALSE(arrangement().findMidiClip(2)->muted);

    EXPECT_EQ(history(), (Names { "Change MUTE to ON for 2 timeline audio clips",
                                  "Change MUTE to ON for timeline audio clip", "Change MUTE to ON for 2 timeline MIDI clips",
                                  "Change MUTE to OFF for timeline MIDI clip" }));

    // The first undo takes back the unmuting of MIDI clip 2, the second the muting of clips 1 and
    // 2 as one step. The audio steps are older and stay, so 3, 5 and 9 are still muted.
    ASSERT_TRUE(hooks->undoService.undo());
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_FALSE(arrangement().findMidiClip(1)->muted);
    EXPECT_EQ(mutedAudioClips(), (std::vector<std::uint64_t> { 3, 5, 9 }));
}

// A call that changes nothing still closes its gesture normally: its step is recorded and undoes
// nothing, the song is not refreshed.
TEST_F(McpClipMuteHandlersTest, MutingMutedClipsRecordsAStepThatUndoesNothing)
{
    // The song is the target, so the missing refresh below can only come from nothing having
    // changed.
    host.session().setActivePlaybackTarget(domain::PlaybackTarget::song());
    // Muted directly in the arrangement, so these two changes leave no steps in the history
    // checked below.
    ASSERT_TRUE(arrangement().setAudioClipMuted(3, true));
    ASSERT_TRUE(arrangement().setMidiClipMuted(1, true));
    const auto generation = host.session().getModelGeneration();

    const auto audio = muteAudio(json::object({ { "audioClipId", 3 }, { "muted", true } }));
    const auto midi = muteMidi(json::object({ { "midiClipId", 1 }, { "muted", true } }));
    EXPECT_EQ(audio["changed"], juce::var(false));
    EXPECT_EQ(midi["changed"], juce::var(false));
    // Still the generation from before both calls: neither of them raised it.
    EXPECT_EQ(static_cast<int>(midi["modelGeneration"]), static_cast<int>(generation));
    EXPECT_FALSE(songRefreshed());
    EXPECT_EQ(history(), (Names { "Change MUTE to ON for timeline audio clip", "Change MUTE to ON for timeline MIDI clip" }));

    // Undoes the MIDI step. The clip was already muted before that step, so it stays muted.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_TRUE(arrangement().findMidiClip(1)->muted);
    EXPECT_EQ(mutedAudioClips(), (std::vector<std::uint64_t> { 3 }));

    // A change with the song as target is heard at once.
    ASSERT_FALSE(songRefreshed());
    muteMidi(json::object({ { "midiClipId", 2 }, { "muted", true } }));
    EXPECT_TRUE(songRefreshed());
}

TEST_F(McpClipMuteHandlersTest, WithThePatternAsTargetAChangeIsStoredButTheSongIsNotRefreshed)
{
    const auto generation = host.session().getModelGeneration();
    // Kept to show below that the stored text changed. Being equal to the live sequencer state
    // would not prove that by itself.
    const auto storedBefore = host.session().getProject().sequencerStateJson();
    const auto answer = muteMidi(json::object({ { "midiClipId", 2 }, { "muted", true } }));
    EXPECT_EQ(answer["changed"], juce::var(true));
    EXPECT_GT(host.session().getModelGeneration(), generation);
    EXPECT_NE(host.session().getProject().sequencerStateJson(), storedBefore);
    EXPECT_EQ(host.session().getProject().sequencerStateJson(), host.sequencer().saveSequencerStateJson());
    EXPECT_FALSE(songRefreshed());
    // The mute tool does not switch the playback target to the song.
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isPattern());
}

} // namespace
} // namespace nolk::mcp::test
