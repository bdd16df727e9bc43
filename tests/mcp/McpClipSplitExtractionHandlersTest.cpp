// A stereo clip split into two mono tracks and a clip turned into an instrument track, on real
// clips of the song timeline with the controller's own project undo gesture and history; and the
// cancel of the desktop timeline's extraction, which only reaches the desktop's hook.
#include "McpAudioClipHandlerFixture.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "domain/PlaybackTarget.h"
#include "domain/ProjectModel.h"
#include "mcp/tools/McpClipSplitExtractionHandlers.h"
#include "tests/runtime/MidiExtractionAudioFixtures.h"

#include <limits>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;
namespace sounds = nolk::runtime::test;

// Runs the split, extraction and cancel tools through their handlers against a headless host, then
// compares the answer with the project itself. A test imports a generated sound as a timeline
// clip, calls a tool with that clip's id and looks up the tracks and clips named in the answer.
// The fixture's host holds the project, while its hooks hold the undo history, the open gesture
// and a log of hook calls. Successful edits must leave one named undo step each; refused or failed
// ones must leave the project and the history as they were.
class McpClipSplitExtractionHandlersTest : public McpAudioClipHandlerFixture
{
protected:
    juce::var split(const juce::var& arguments)
    {
        return handlers::separateAudioClipLeftRight(host.service())(arguments);
    }
    juce::var extract(const juce::var& arguments)
    {
        return handlers::extractAudioClipToMidi(host.service())(arguments);
    }

    // `seconds` of the sound in every channel, on a new track.
    std::uint64_t importSound(const juce::String& name, const sounds::Sound& sound, double seconds, int channels = 2)
    {
        // Any channel count gets the same signal, so the stereo and mono imports differ in layout
        // and not in content. A default-made Sound serves as the silent clip.
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = channels;
        audio.numFrames = static_cast<std::int64_t>(seconds * rate);
        audio.bitsPerSample = 32;
        audio.sample = sounds::generatorOf(sound, rate);
        // 192 is the start tick that the tests later expect of the clips made from this one.
        return importClip(name, audio, 192).audioClipId;
    }

    // juce::var has no unsigned 64-bit type, so ids travel as int64 and idOf casts them back.
    static juce::var idArgument(std::uint64_t id) { return static_cast<juce::int64>(id); }
    static std::uint64_t idOf(const juce::var& answered)
    {
        return static_cast<std::uint64_t>(static_cast<juce::int64>(answered));
    }

    // Returns a copy in project order, so a list taken before a call can be compared after an undo
    // for both membership and order.
    std::vector<std::uint64_t> trackIds()
    {
        std::vector<std::uint64_t> ids;
        for (const auto& track : host.session().getProject().audioTracks())
            ids.push_back(track.id());
        return ids;
    }

    const domain::AudioTrackModel& track(const juce::var& id)
    {
        const auto* found = host.session().findAudioTrack(idOf(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Looks the record up anew on each call, so a check made after a split or an undo reads the
    // arrangement as it is at that moment.
    const sequencer::AudioClip& clipRecord(const juce::var& id)
    {
        const auto* found = arrangement().findAudioClip(idOf(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

TEST_F(McpClipSplitExtractionHandlersTest, ASplitMakesTwoPannedMonoTracksMutesTheSourceAndPlaysTheSong)
{
    const auto source = importSound("LOOP", sounds::sineTone(220.0, 0.5), 1.0);
    // Starts from the pattern, so the switch to the song checked below can be seen to come from
    // the split.
    host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    const auto tracksBefore = trackIds();

    const auto answer = split(withGeneration(json::object({ { "audioClipId", idArgument(source) } })));

    // Comparing string arrays also fixes the order of the members, and an extra or missing member
    // fails the test.
    EXPECT_EQ(memberNames(answer),
              juce::StringArray({ "ok", "modelGeneration", "leftAudioTrackId", "leftAudioLaneId", "leftAudioClipId",
                                  "rightAudioTrackId", "rightAudioLaneId", "rightAudioClipId",
                                  "sourceAudioClipMuted" }));
    EXPECT_TRUE(static_cast<bool>(answer["ok"]));
    // The answer carries the generation reached after the split, which a caller can use for its
    // next request.
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
    // A var holding the number 1 would convert to true as well, so the type is checked before the
    // value.
    EXPECT_TRUE(answer["sourceAudioClipMuted"].isBool() && static_cast<bool>(answer["sourceAudioClipMuted"]));
    EXPECT_TRUE(clipRecord(idArgument(source)).muted);

    // Each side names a new mono track, its lane and the clip on that lane, at the source's tick.
    for (const auto& [side, pan] : { std::pair { "left", -1.0 }, std::pair { "right", 1.0 } })
    {
        SCOPED_TRACE(side);
        const juce::String prefix(side);
        // The member names are put together from the side, for example "left" + "AudioTrackId", so
        // one loop body checks both halves of the answer.
        const auto& made = track(answer[juce::Identifier(prefix + "AudioTrackId")]);
        EXPECT_EQ(made.channelMode(), domain::AudioTrackChannelMode::mono);
        // The left track is panned fully left (-1) and the right one fully right (1).
        EXPECT_EQ(made.mixState().pan, pan);
        const auto& clip = clipRecord(answer[juce::Identifier(prefix + "AudioClipId")]);
        EXPECT_EQ(clip.audioLaneId, idOf(answer[juce::Identifier(prefix + "AudioLaneId")]));
        EXPECT_EQ(clip.timelineStartTick, 192);
        EXPECT_FALSE(clip.muted);
    }
    EXPECT_EQ(trackIds().size(), tracksBefore.size() + 2);

    EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong()) << "the split plays the song, not the pattern";
    EXPECT_EQ(host.audioEngine().getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
    EXPECT_EQ(undoNames(), Names { "Separate L/R for timeline audio clip" });
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());

    // A single undo removes both tracks and unmutes the source, which shows that the split was
    // recorded as one step and not as three edits.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(trackIds(), tracksBefore);
    EXPECT_FALSE(clipRecord(idArgument(source)).muted);
}

TEST_F(McpClipSplitExtractionHandlersTest, EachModeWritesItsNotesOnANewInstrumentTrackAsOneNamedStep)
{
    struct Case
    {
        const char* mode; // as the agent writes it
        sounds::Sound sound;
        const char* answeredMode;
        const char* stepMode;
    };
    // The mode is accepted in capitals and with spaces around it: " Melody " is answered as
    // "melody" and named "MELODY" in the undo step. The four kicks all fall inside the 2 second
    // clip, and keys 60, 64 and 67 form a C major triad.
    const std::vector<Case> cases {
        { "drums", sounds::kicksAt({ 0.0, 0.5, 1.0, 1.5 }), "drums", "DRUMS" },
        { "CHORDS",
          sounds::chordTone({ sounds::midiFrequency(60), sounds::midiFrequency(64), sounds::midiFrequency(67) }, 0.6),
          "chords", "CHORDS" },
        { " Melody ", sounds::sineTone(440.0, 0.5), "melody", "MELODY" },
    };
    // Collects the expected undo names as the cases run. The final comparison also shows that
    // importing the clips adds no step of its own.
    Names steps;
    for (const auto& [mode, sound, answeredMode, stepMode] : cases)
    {
        SCOPED_TRACE(mode);
        // The previous case left the song as the playback target, so it is set back to the pattern
        // for the check at the end of this one.
        host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern());
        const auto clip = importSound(juce::String("SOUND") + answeredMode, sound, 2.0);

        const auto answer =
            extract(withGeneration(json::object({ { "audioClipId", idArgument(clip) }, { "mode", mode } })));

        EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "audioClipId", "mode",
                                                           "audioTrackId", "midiClipId", "noteCount" }));
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
        EXPECT_EQ(idOf(answer["audioClipId"]), clip);
        EXPECT_EQ(answer["mode"].toString(), answeredMode);
        EXPECT_TRUE(track(answer["audioTrackId"]).isInstrumentTrack());

        const auto* midi = arrangement().findMidiClip(idOf(answer["midiClipId"]));
        ASSERT_NE(midi, nullptr);
        EXPECT_EQ(midi->audioTrackId, idOf(answer["audioTrackId"]));
        EXPECT_EQ(midi->timelineStartTick, 192);
        // The exact number of notes is left open, since it depends on detection; it must be above
        // zero and agree with the clip that was written.
        EXPECT_GT(static_cast<int>(answer["noteCount"]), 0);
        EXPECT_EQ(static_cast<int>(midi->notes.size()), static_cast<int>(answer["noteCount"]));
        // answeredMode is a plain char pointer, and wrapping it in a juce::String makes == compare
        // the text instead of the addresses.
        if (juce::String(answeredMode) == "melody")
        {
            EXPECT_EQ(static_cast<int>(midi->notes.front().key), 69) << "the 440 Hz tone is A4";
        }

        EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong());
        steps.push_back("Extract " + juce::String(stepMode) + " from AUDIO CLIP " + idArgument(clip).toString());
    }
    // The history lists the oldest step first, in the order the cases ran. Each step names its
    // source clip by id.
    EXPECT_EQ(undoNames(), steps);
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());

    // Three extractions are in the history; one undo takes back the last of them and leaves the
    // others.
    const auto tracksAfter = trackIds().size();
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(trackIds().size(), tracksAfter - 1) << "one step takes the instrument track away";
}

// Bad arguments are refused before the gesture; a refused operation closes the gesture without a
// step and, since it made nothing, without putting the project back either, so the generation an
// agent read stays good.
TEST_F(McpClipSplitExtractionHandlersTest, RefusalsChangeNeitherProjectGenerationNorHistory)
{
    const auto stereo = idArgument(importSound("STEREO", sounds::sineTone(220.0, 0.5), 1.0));
    const auto mono = idArgument(importSound("MONO", sounds::sineTone(220.0, 0.5), 1.0, 1));
    const auto silent = idArgument(importSound("SILENT", {}, 2.0));
    // Read after the three imports, so it is exactly one ahead of the current generation. The
    // message names the current one, stale - 1.
    const auto stale = generation() + 1;
    const auto staleMessage = "Stale expectedGeneration: the project is now at generation " + std::to_string(stale - 1)
                              + ". Re-read state (nolk_get_project_state) and retry.";
    const auto splitCall = [this](const juce::var& a) { return split(a); };
    const auto extractCall = [this](const juce::var& a) { return extract(a); };
    struct Case
    {
        std::function<juce::var(const juce::var&)> tool;
        juce::var arguments;
        std::string message;
        // Tells whether the refusal comes before or after the operation has opened the undo
        // gesture, and so how many hook calls the case should log.
        bool gestureBegun;
    };
    // The cases also pin the order of the checks: an unknown clip with the bad mode "vocals" is
    // reported as an unknown clip, so the clip is looked up before the mode is judged. The id 0
    // and the id 2147483648, one past the largest 32-bit int, fail the range check and do not get
    // as far as "Unknown audioClipId". The mono and silent clips pass the argument checks and are
    // refused by the operation itself.
    const std::vector<Case> cases {
        { splitCall, json::object({ { "audioClipId", stereo }, { "expectedGeneration", stale } }), staleMessage, false },
        { splitCall, json::object({}), "Missing required argument: audioClipId", false },
        { splitCall, json::object({ { "audioClipId", 0 } }), "audioClipId must be between 1 and 2147483647", false },
        { splitCall, json::object({ { "audioClipId", 2147483648LL } }), "audioClipId must be between 1 and 2147483647",
          false },
        { splitCall, json::object({ { "audioClipId", 999999 } }), "Unknown audioClipId", false },
        { splitCall, json::object({ { "audioClipId", mono } }), "Selected audio clip is not on a stereo audio track.", true },
        { extractCall, json::object({ { "audioClipId", 999999 }, { "mode", "vocals" } }), "Unknown audioClipId", false },
        { extractCall, json::object({ { "audioClipId", stereo }, { "mode", "vocals" } }),
          "mode must be drums, chords, or melody", false },
        { extractCall, json::object({ { "audioClipId", stereo }, { "mode", "" } }), "mode must be drums, chords, or melody",
          false },
        { extractCall, json::object({ { "audioClipId", stereo } }), "Missing required argument: mode", false },
        { extractCall, json::object({ { "audioClipId", stereo }, { "mode", 1 } }), "mode must be a string", false },
        { extractCall, json::object({ { "audioClipId", 2147483648LL }, { "mode", "drums" } }),
          "audioClipId must be between 1 and 2147483647", false },
        { extractCall, json::object({ { "audioClipId", stereo }, { "mode", "drums" }, { "expectedGeneration", stale } }),
          staleMessage, false },
        { extractCall, json::object({ { "audioClipId", silent }, { "mode", "drums" } }),
          "No extractable drums notes were detected in the selected audio clip.", true },
    };
    // Taken once before the loop, so a change left behind by any case shows up in the comparisons
    // after it.
    const auto before = arrangementText();
    const auto tracksBefore = trackIds();
    const auto generationBefore = generation();
    for (const auto& [tool, arguments, message, gestureBegun] : cases)
    {
        SCOPED_TRACE(juce::JSON::toString(arguments, true));
        // The log is emptied so that the count below belongs to this case alone.
        hooks->calls.clear();
        // The init captures make real references, since C++17 does not let a lambda capture the
        // names of a structured binding directly.
        EXPECT_EQ(messageOf([&tool = tool, &arguments = arguments] { tool(arguments); }), message);
        // A begin and a cancel make two calls; a refusal of the arguments makes none.
        EXPECT_EQ(hooks->calls.size(), gestureBegun ? 2u : 0u);
        // EXPECT_EQ does not stop the test, so the log is checked again before back() is read.
        if (gestureBegun && ! hooks->calls.empty())
        {
            EXPECT_EQ(hooks->calls.back(), "cancel") << "nothing was made, so nothing is restored";
        }
    }
    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(trackIds(), tracksBefore);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());

    // While another edit holds the project gesture neither tool runs: its step would swallow theirs.
    hooks->gesture.beginProjectSnapshotUndoGesture("Held by the user");
    // The gesture is opened directly and not through the hook. The tool's own begin hook then
    // finds it open and answers false, which the tool reports as the error below.
    ASSERT_TRUE(hooks->gesture.isProjectGestureOpen());
    EXPECT_EQ(messageOf([&] { split(json::object({ { "audioClipId", stereo } })); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(messageOf([&] { extract(json::object({ { "audioClipId", stereo }, { "mode", "melody" } })); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(generation(), generationBefore);
}

// A split that fails after its left track was made puts the project back: no track, no step and
// the source still heard.
TEST_F(McpClipSplitExtractionHandlersTest, ASplitFailingMidwayLeavesNoTrackBehind)
{
    const auto source = importSound("LOOP", sounds::sineTone(220.0, 0.5), 1.0);
    // The left copy takes the last free asset id, so the right one finds none.
    ASSERT_TRUE(arrangement().registerAudioAssetMetadata(
        { std::numeric_limits<std::uint64_t>::max() - 1, 100, 48000.0, 1, {} }));
    const auto tracksBefore = trackIds();
    // Drops whatever was logged so far, leaving the split's own calls to be compared in full.
    hooks->calls.clear();

    // With max - 1 registered, the left copy gets the id max and there is no higher number left
    // for the right one.
    EXPECT_EQ(messageOf([&] { split(json::object({ { "audioClipId", idArgument(source) } })); }),
              "Could not allocate an audio asset.");

    // The restoring cancel is expected here, unlike the plain cancel of a refusal, because a track
    // already exists when the error comes.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Separate L/R for timeline audio clip",
                                                         "cancelProjectUndoGestureAndRestore" }));
    EXPECT_EQ(trackIds(), tracksBefore);
    EXPECT_FALSE(clipRecord(idArgument(source)).muted);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(hooks->gesture.isProjectGestureOpen());
}

// The tool only passes the desktop hook's answer on; the hook decides what a cancel means.
TEST_F(McpClipSplitExtractionHandlersTest, CancelPassesTheHookAnswerOnAndNeedsTheHook)
{
    const auto nothingRunning = json::object({ { "ok", true }, { "cancelRequested", false }, { "running", false } });
    int hookCalls = 0;
    // A second host, since the fixture's own has no such hook. It is declared after the answer and
    // the counter that the hook refers to, so it is destroyed before them.
    HeadlessMcpHost withHook { {}, [&](auto& callbacks) {
                                  callbacks.cancelAudioMidiExtraction = [&] {
                                      ++hookCalls;
                                      return nothingRunning;
                                  };
                              } };
    const auto generationBefore = static_cast<int>(withHook.session().getModelGeneration());

    // No arguments are read, not even a stale generation.
    const auto answer = handlers::cancelAudioMidiExtraction(withHook.service())(
        json::object({ { "expectedGeneration", generationBefore + 5 }, { "jobId", "job-1" } }));
    // The text is compared whole, so the tool may neither add members nor reorder them.
    EXPECT_EQ(juce::JSON::toString(answer, true), R"({"ok": true, "cancelRequested": false, "running": false})");
    EXPECT_EQ(hookCalls, 1);
    // A cancel request is not a project edit and leaves the generation where it was.
    EXPECT_EQ(static_cast<int>(withHook.session().getModelGeneration()), generationBefore);

    // The fixture's host leaves this hook unset, which gives a tool error instead of an {"ok":
    // false} answer.
    EXPECT_EQ(messageOf([&] { handlers::cancelAudioMidiExtraction(host.service())(json::object({})); }),
              "Audio MIDI extraction cancellation is not available in this host");
}
} // namespace
} // namespace nolk::mcp::test
