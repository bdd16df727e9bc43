// The clip stretch, bend and reverse tools on real clips of the song timeline, with the
// controller's own project undo gesture and history: immediate answers, jobs that hold the
// gesture until the new audio is in, and the reverse flag as one step.
#include "McpAudioClipHandlerFixture.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "mcp/tools/McpAudioClipEditHandlers.h"
#include "runtime/TimelineAudioStretchJob.h"

#include <juce_events/juce_events.h>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// The real render, held until the test lets it go, so that a job is surely still running.
class HeldStretchBody final : public runtime::TimelineAudioStretchJobBody
{
public:
    audio::AudioSampleCropRenderResult render(const runtime::TimelineAudioStretchJobInput& input) override
    {
        // Waits without a time limit, so a test that installs this body must signal release before
        // it waits for the job, or the job never ends.
        release.wait(-1);
        return real.render(input);
    }
    // The import is not held back: once the render is let go, the job runs on to its end without
    // another stop.
    audio::AudioAssetImportResult import(const juce::File& rendered, const project::ProjectAssetStore& store) override
    {
        return real.import(rendered, store);
    }

    // Created with manual reset, so the event stays signalled: after one signal, later renders
    // pass straight through as well.
    juce::WaitableEvent release { true };

private:
    runtime::RenderingTimelineAudioStretchJobBody real;
};

class McpAudioClipEditHandlersTest : public McpAudioClipHandlerFixture
{
protected:
    // The three wrappers build the handler for this host and call it directly, with no client or
    // transport between, so an error thrown by a handler reaches the test, where messageOf can
    // read it.
    juce::var stretch(const juce::var& arguments) { return handlers::stretchAudioClip(host.service())(arguments); }
    juce::var bend(const juce::var& arguments) { return handlers::bendAudioClip(host.service())(arguments); }
    juce::var reverse(const juce::var& arguments) { return handlers::setAudioClipReverse(host.service())(arguments); }

    static juce::var clipArguments(std::uint64_t clip, std::initializer_list<juce::NamedValueSet::NamedValue> more = {})
    {
        auto arguments = json::object({ { "audioClipId", static_cast<juce::int64>(clip) } });
        // Extra members are set on top of the clip id: clip 7 with reverse true gives an object
        // holding audioClipId 7 and reverse true. The object was made just above, so nobody else
        // sees it change.
        for (const auto& member : more)
            arguments.getDynamicObject()->setProperty(member.name, member.value);
        return arguments;
    }

    // Hands out a reference into the arrangement, which an edit may change or leave dangling. A
    // test that needs the values from before an edit has to store a copy, and one that wants the
    // new values has to call this again.
    const sequencer::AudioClip& clipRecord(std::uint64_t clip)
    {
        const auto* record = arrangement().findAudioClip(clip);
        EXPECT_NE(record, nullptr);
        return *record;
    }
};

// These requests pass the argument checks, so they answer with a finished job state and do not
// throw. A request that asks for what is already there succeeds; one the session cannot carry out
// is rejected.
TEST_F(McpAudioClipEditHandlersTest, RequestsTheSessionAnswersAtOnceEndTheJobWithoutAStep)
{
    const auto imported = importToneGapTone();
    const auto clip = imported.audioClipId;
    const auto& record = clipRecord(clip);
    const auto start = static_cast<juce::int64>(record.timelineStartTick);
    const auto length = static_cast<juce::int64>(record.timelineLengthTicks);
    // Makes sure that tick 384, used by the bend onto itself, lies inside the clip, so that case
    // is answered for being no change and not for missing the clip.
    ASSERT_GT(length, 400);

    struct Case
    {
        const char* name;
        std::function<juce::var()> call;
        const char* status;
        const char* message;
        const char* operation;
    };
    // The calls are stored as lambdas and run later, inside the loop, so the state taken before it
    // covers them all.
    const std::vector<Case> cases {
        { "stretch to the present place",
          [&] { return stretch(clipArguments(clip, { { "timelineStartTick", start }, { "timelineLengthTicks", length } })); },
          "succeeded", "No change", "stretch_audio_clip" },
        { "stretch of an unknown clip",
          [&] { return stretch(clipArguments(999999, { { "timelineStartTick", 0 }, { "timelineLengthTicks", 96 } })); },
          "rejected", "Audio clip is not eligible for timestretch", "stretch_audio_clip" },
        { "bend at the clip's start",
          [&] { return bend(clipArguments(clip, { { "sourceTimelineTick", start }, { "targetTimelineTick", 96 } })); },
          "rejected", "Audio clip is not eligible for bend", "bend_audio_clip" },
        { "bend onto itself",
          [&] { return bend(clipArguments(clip, { { "sourceTimelineTick", 384 }, { "targetTimelineTick", 384 } })); },
          "succeeded", "No change", "bend_audio_clip" },
    };
    const auto before = arrangementText();
    const auto generationBefore = generation();
    for (const auto& [name, call, status, message, operation] : cases)
    {
        SCOPED_TRACE(name);
        const auto answer = call();
        EXPECT_EQ(answer["status"].toString(), status);
        EXPECT_EQ(answer["message"].toString(), message);
        EXPECT_EQ(answer["operation"].toString(), operation);
        // ok follows the status alone: a request without effect still counts as fine, a rejected
        // one does not.
        EXPECT_EQ(static_cast<bool>(answer["ok"]), juce::String(status) == "succeeded");
        EXPECT_TRUE(answer.hasProperty("finishedAtMs"));
        // Checked after each call, because a gesture left open would make the next case fail with
        // the message about another active edit.
        EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());
    }
    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(generation(), generationBefore);
    // An unchanged arrangement alone would not show an empty undo step, so the history is looked
    // at separately.
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(McpAudioClipEditHandlersTest, StretchingToTwiceTheLengthIsOneStepOnANewAsset)
{
    const auto imported = importToneGapTone();
    const auto clip = imported.audioClipId;
    // A copy on purpose: the stretch changes the record, and the old values are compared after it
    // and again after the undo.
    const auto before = clipRecord(clip);
    const auto label = "AUDIO CLIP " + juce::String(static_cast<juce::int64>(clip));

    const auto started = stretch(withGeneration(clipArguments(
        clip, { { "timelineStartTick", static_cast<juce::int64>(before.timelineStartTick) },
                { "timelineLengthTicks", static_cast<juce::int64>(2 * before.timelineLengthTicks) } })));
    EXPECT_TRUE(static_cast<bool>(started["ok"]));
    // The call returns while the render is still to come, so neither the clip nor the history can
    // be judged until finishedJob has dispatched the loop.
    EXPECT_EQ(started["status"].toString(), "running");
    EXPECT_EQ(started["target"].toString(), label);
    EXPECT_TRUE(hooks->gesture.isProjectGestureOpen()) << "held until the completion";

    const auto done = finishedJob(started["jobId"].toString());
    EXPECT_EQ(done["status"].toString(), "succeeded") << done["message"].toString();
    // The generation in the final state equals the project's present one, so a caller can pass it
    // on as expectedGeneration for the next edit without reading the state again.
    EXPECT_EQ(static_cast<int>(done["finishedGeneration"]), generation()) << "updated after the step was recorded";
    const auto& after = clipRecord(clip);
    EXPECT_EQ(after.timelineLengthTicks, 2 * before.timelineLengthTicks);
    // The stretched audio is a new asset, and the clip is pointed at it. The old asset is not
    // overwritten, which is what lets the undo below go back to it by id.
    EXPECT_NE(after.audioAssetId, before.audioAssetId);
    // Allows a hundredth of a second of samples either way, since the length of rendered audio
    // need not be exactly double.
    EXPECT_NEAR(static_cast<double>(after.sourceLengthSamples), 2.0 * static_cast<double>(before.sourceLengthSamples),
                rate / 100.0);
    EXPECT_EQ(undoNames(), Names { "TIMESTRETCH " + label });
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());

    // One undo brings back both the asset and the length, which shows that they were recorded in
    // the same step.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(clipRecord(clip).audioAssetId, before.audioAssetId);
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, before.timelineLengthTicks);
}

TEST_F(McpAudioClipEditHandlersTest, ABendIsOneStepNamedForItsTicks)
{
    const auto clip = importToneGapTone().audioClipId;
    const auto done = finishedJob(
        bend(clipArguments(clip, { { "sourceTimelineTick", 384 }, { "targetTimelineTick", 480 } }))["jobId"].toString());
    EXPECT_EQ(done["status"].toString(), "succeeded") << done["message"].toString();
    // Pulling tick 384 to 480 makes the clip 480 - 384 = 96 ticks longer: 768 becomes 864.
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 768 + 96);
    EXPECT_EQ(undoNames(),
              Names { "BEND AUDIO CLIP " + juce::String(static_cast<juce::int64>(clip)) + " from tick 384 to 480" });
}

// While a job holds the project gesture nothing else may edit, so no edit hides in its step;
// a job the session discards records nothing and falls back to its own words.
TEST_F(McpAudioClipEditHandlersTest, ARunningJobHoldsOffOtherEditsAndADiscardedOneLeavesNoStep)
{
    auto body = std::make_shared<HeldStretchBody>();
    // Installed before the first stretch, so that this job already runs with the held body. The
    // session and the test share it, which keeps the event alive for whichever needs it last.
    host.session().setTimelineAudioStretchJobBody(body);
    const auto first = importToneGapTone().audioClipId;
    const auto second = importToneGapTone(0).audioClipId;
    const auto length = static_cast<juce::int64>(clipRecord(first).timelineLengthTicks);

    const auto running = stretch(clipArguments(first, { { "timelineStartTick", 0 }, { "timelineLengthTicks", length / 2 } }));
    ASSERT_EQ(running["status"].toString(), "running");
    // Asking for the next number uses one up, as the comparison below shows: two readings with no
    // job between them differ by exactly 1.
    const auto jobNumberWhileRunning = nextJobNumber();

    // All three calls go to the second clip while the job works on the first, so the refusals show
    // that the gesture covers the whole project and not a single clip.
    const std::vector<std::pair<const char*, std::function<void()>>> refused {
        { "second stretch",
          [&] { stretch(clipArguments(second, { { "timelineStartTick", 0 }, { "timelineLengthTicks", 96 } })); } },
        { "bend", [&] { bend(clipArguments(second, { { "sourceTimelineTick", 384 }, { "targetTimelineTick", 480 } })); } },
        { "reverse", [&] { reverse(clipArguments(second, { { "reverse", true } })); } },
    };
    for (const auto& [name, call] : refused)
        EXPECT_EQ(messageOf(call), "Could not start undo gesture; another edit may be active") << name;
    // The refusal comes before the flag is touched; an edit made first and refused afterwards
    // would show here.
    EXPECT_FALSE(clipRecord(second).reverse);
    EXPECT_EQ(nextJobNumber(), jobNumberWhileRunning + 1) << "the refusals took no job id";

    // The project moves while the job renders: the session throws the result away.
    host.session().markSequencerStateDirty(host.sequencer(), false);
    // Taken after the project has moved and before the render is let go, so it is the state that
    // the discarded result has to leave alone.
    const auto moved = arrangementText();
    // Signalled only now, so that the project surely moved during the render. Signalling any
    // earlier would let the job finish first on a fast machine.
    body->release.signal();
    const auto done = finishedJob(running["jobId"].toString());
    EXPECT_EQ(done["status"].toString(), "discarded");
    EXPECT_EQ(done["message"].toString(), "TIMESTRETCH completed");
    EXPECT_FALSE(static_cast<bool>(done["ok"]));
    EXPECT_EQ(arrangementText(), moved);
    EXPECT_TRUE(undoNames().empty());
    // A discarded job has to give the gesture back too, or every later edit would be refused.
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());
}

TEST_F(McpAudioClipEditHandlersTest, ReverseTogglesOrSetsAsOneStepAndAnEqualFlagChangesNothing)
{
    const auto clip = importToneGapTone().audioClipId;
    const auto label = "AUDIO CLIP " + juce::String(static_cast<juce::int64>(clip));

    // Without a reverse argument the call toggles: a freshly imported clip plays forwards, so this
    // turns the flag on.
    const auto on = reverse(withGeneration(clipArguments(clip)));
    // The comparison covers the order of the members as well as their names, so adding or moving
    // one in the answer fails here.
    EXPECT_EQ(memberNames(on),
              juce::StringArray({ "ok", "modelGeneration", "audioClipId", "reverse", "changed", "timelineItems" }));
    EXPECT_TRUE(static_cast<bool>(on["reverse"]));
    EXPECT_TRUE(static_cast<bool>(on["changed"]));
    EXPECT_EQ(static_cast<int>(on["modelGeneration"]), generation());
    EXPECT_EQ(on["timelineItems"].size(), 1);
    EXPECT_TRUE(clipRecord(clip).reverse);
    // The project holds the change, not only the engine.
    EXPECT_TRUE(host.session().isDirty());

    const auto generationOn = generation();
    // Naming the value the clip already has is no toggle. The call still succeeds and reports the
    // flag, but the generation stays, and the list of undo names below has no entry for it.
    const auto same = reverse(clipArguments(clip, { { "reverse", true } }));
    EXPECT_FALSE(static_cast<bool>(same["changed"]));
    EXPECT_TRUE(static_cast<bool>(same["reverse"]));
    EXPECT_EQ(generation(), generationOn);

    const auto off = reverse(clipArguments(clip));
    EXPECT_FALSE(static_cast<bool>(off["reverse"]));
    EXPECT_TRUE(static_cast<bool>(off["changed"]));
    EXPECT_FALSE(clipRecord(clip).reverse);
    // The outer brackets are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would otherwise split the macro's arguments.
    EXPECT_EQ(undoNames(), (Names { "Change REVERSE to ON for " + label, "Change REVERSE to OFF for " + label }));

    // Undoes just the latest step, the switch to OFF, so the flag is ON again and not back at its
    // value from the import.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_TRUE(clipRecord(clip).reverse);
}

TEST_F(McpAudioClipEditHandlersTest, ReverseRefreshesSongPlaybackOnlyWhenTheSongIsTheTarget)
{
    // Pattern goes first. Once the song round has run, the source kind may already be song, and an
    // unwanted refresh in the pattern round would then leave the same value and go unseen.
    for (const auto& [target, songPlays] : { std::pair { domain::PlaybackTarget::pattern(), false },
                                             std::pair { domain::PlaybackTarget::song(), true } })
    {
        SCOPED_TRACE(songPlays);
        host.session().setActivePlaybackTarget(target);
        ASSERT_EQ(host.session().getActivePlaybackTarget().isSong(), songPlays);
        const auto clip = importToneGapTone().audioClipId;
        // Read after the import and just before the call, so that a change can only come from the
        // reverse tool.
        const auto kindBefore = host.audioEngine().getSequencerPlaybackSourceKind();
        // Each round has a new clip and gives no value, so the toggle is a real change; an equal
        // flag would not tell whether a change refreshes playback.
        reverse(clipArguments(clip));
        const auto kindAfter = host.audioEngine().getSequencerPlaybackSourceKind();
        if (songPlays)
            EXPECT_EQ(kindAfter, audio::SequencerPlaybackSourceKind::song);
        else
            EXPECT_EQ(kindAfter, kindBefore);
    }
}

TEST_F(McpAudioClipEditHandlersTest, RefusedArgumentsChangeNothingAndTakeNoJobId)
{
    const auto clip = static_cast<juce::int64>(importToneGapTone().audioClipId);
    // One ahead of the present generation. Any mismatch is refused, not just a number that lies
    // behind, and the message names the present one, which is stale - 1.
    const auto stale = generation() + 1;
    const auto staleMessage = "Stale expectedGeneration: the project is now at generation " + std::to_string(stale - 1)
                              + ". Re-read state (nolk_get_project_state) and retry.";
    // The wrappers are member functions, so they go into lambdas that hold this; the table can
    // then keep the three tools in one function type.
    const auto stretchCall = [this](const juce::var& a) { return stretch(a); };
    const auto bendCall = [this](const juce::var& a) { return bend(a); };
    const auto reverseCall = [this](const juce::var& a) { return reverse(a); };
    struct Case
    {
        std::function<juce::var(const juce::var&)> tool;
        juce::var arguments;
        std::string message;
    };
    // Each row has a single fault, so its message shows which check caught it. The ranges are
    // tried just outside their ends: -1 where 0 is the lowest, 0 where 1 is, and 2147483648 where
    // 2147483647 is the highest. Types are not converted: the text 384 is no integer and the
    // number 1 no boolean. The id 999999 is within range, so it gets as far as the clip lookup.
    const std::vector<Case> cases {
        { stretchCall, json::object({ { "audioClipId", clip }, { "timelineStartTick", 0 }, { "timelineLengthTicks", 96 },
                                      { "expectedGeneration", stale } }),
          staleMessage },
        { stretchCall, json::object({ { "audioClipId", 2147483648LL }, { "timelineStartTick", 0 }, { "timelineLengthTicks", 96 } }),
          "audioClipId must be between 1 and 2147483647" },
        { stretchCall, json::object({ { "audioClipId", clip }, { "timelineStartTick", -1 }, { "timelineLengthTicks", 96 } }),
          "timelineStartTick must be between 0 and 2147483647" },
        { stretchCall, json::object({ { "audioClipId", clip }, { "timelineStartTick", 0 }, { "timelineLengthTicks", 0 } }),
          "timelineLengthTicks must be between 1 and 2147483647" },
        { stretchCall, json::object({ { "audioClipId", clip }, { "timelineStartTick", 0 } }),
          "Missing required argument: timelineLengthTicks" },
        { bendCall, json::object({ { "audioClipId", clip }, { "sourceTimelineTick", 384 }, { "targetTimelineTick", 2147483648LL } }),
          "targetTimelineTick must be between 0 and 2147483647" },
        { bendCall, json::object({ { "audioClipId", clip }, { "sourceTimelineTick", "384" }, { "targetTimelineTick", 480 } }),
          "sourceTimelineTick must be an integer" },
        { reverseCall, json::object({ { "audioClipId", 999999 } }), "Unknown audioClipId" },
        { reverseCall, json::object({ { "audioClipId", clip }, { "reverse", 1 } }), "reverse must be a boolean" },
        { reverseCall, json::object({ { "audioClipId", clip }, { "expectedGeneration", stale } }), staleMessage },
    };
    const auto before = arrangementText();
    const auto generationBefore = generation();
    const auto jobNumber = nextJobNumber();
    // The names are captured through initialisers because C++17 does not let a lambda capture
    // structured bindings directly.
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(messageOf([&tool = tool, &arguments = arguments] { tool(arguments); }), message) << juce::JSON::toString(arguments, true);

    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(undoNames().empty());
    // The only number used since the first reading is that reading's own, so none of the refused
    // calls started a job.
    EXPECT_EQ(nextJobNumber(), jobNumber + 1);
}
} // namespace
} // namespace nolk::mcp::test
