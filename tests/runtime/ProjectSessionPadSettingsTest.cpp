/*
 * Checks the pad, group and track setters of ProjectSession with tables of cases. Every row gets a
 * new session whose sample pad holds a sample, runs an optional set-up step, then one operation
 * while a recording listener is attached. The shared runner compares the returned bool, the calls
 * heard and the model generation, and where nothing was told it also proves that the writable
 * state stayed the same. Return value and notification are independent: an unchanged value may
 * give true and silence, true and a call, or false, depending on the setter.
 */
#include "RecordingSessionListener.h"
#include "SessionPadFixtures.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace nolk::runtime
{
namespace
{

using test::padId;
using test::RecordingSessionListener;
using Log = std::vector<std::string>;

// The runner assigns a sample to this pad in each row, while no row assigns one to emptyPadId,
// which serves for the refusals on a pad without a source.
const auto samplePadId = padId(1, 1);
const auto emptyPadId = padId(1, 2);
// Smallest distance between cues as a fraction of the sample, about 0.0000208. The chop rows step
// by exactly this or by half of it to hit both sides of the limit.
const double minimumSlice = 1.0 / 48000.0;

// Fills the cue array from the front and counts as it goes: { 0.0, 0.5 } gives positions 0 and 1
// and a cueCount of 2. There is no bounds check, so the list must fit the fixed array.
domain::ChopCuePoints cuesAt(std::initializer_list<double> positions)
{
    domain::ChopCuePoints cues;
    for (const auto position : positions)
        cues.cuePositionsNormalized[static_cast<std::size_t>(cues.cueCount++)] = position;
    return cues;
}

// The values are matched to the fields by position, so reordering the members of LoopSettings
// would silently change what the loop rows test. The fourth value stays 0.0 in all of them.
domain::LoopSettings activeLoop(double start, double end, double release)
{
    return { true, start, end, 0.0, release };
}

// One table row. The functions take the session as a parameter because the runner creates it
// later, separately for each row.
struct Case
{
    using SetUp = std::function<void(ProjectSession&)>;
    using Operation = std::function<bool(ProjectSession&)>;
    using Check = std::function<void(const domain::PadTrackModel&)>;

    // The default for the check lets a row end after its expected calls. Both optional functions
    // may be empty, and the runner tests them before calling, since calling an empty std::function
    // throws.
    Case(const char* nameToUse, SetUp setUpToUse, Operation operationToUse, bool expectedResult, Log expectedCalls,
         Check checkToUse = {})
        : name(nameToUse), setUp(std::move(setUpToUse)), operation(std::move(operationToUse)), result(expectedResult),
          told(std::move(expectedCalls)), check(std::move(checkToUse))
    {
    }

    // Only the pointer is kept, so pass a string literal or something else that outlives the run.
    const char* name;
    // Runs before the listener is attached and before the generation is read, so its own changes
    // never count towards the expectations.
    SetUp setUp;
    Operation operation;
    bool result;
    // The calls a listener hears; empty for none.
    Log told;
    // Receives the sample pad whichever pad the operation addressed, and runs for refused or
    // silent operations too.
    Check check;
};

class ProjectSessionPadSettingsTest : public ::testing::Test
{
protected:
    // What the operations here may write: both pads and group 1.
    using State = std::tuple<domain::PadSource, domain::PadTrackMixState, domain::TrackColour, domain::PadTrackMetadata,
                             domain::PadSource, domain::MixerChannelState, domain::TrackColour>;

    // Returns copies in a tuple, so the snapshot taken before the operation doesn't follow later
    // changes to the model. A setter under test that writes anything else needs its value added
    // here, or a silent write would go unnoticed. Both pads and group 1 must exist, because the
    // pointers are used without a test.
    static State writableState(const ProjectSession& session)
    {
        const auto& pad = *session.findPadTrack(samplePadId);
        const auto& group = *session.findGroup(domain::GroupId { 1 });
        return { pad.source(), pad.mixState(), pad.trackColour(), pad.metadata(),
                 session.findPadTrack(emptyPadId)->source(), group.mixState(), group.trackColour() };
    }

    // Runs the rows in order, each on its own session, so no model change carries over to the
    // next. The EXPECT checks let the remaining rows continue, but a failed sample assignment
    // leaves this function and skips them.
    void run(const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
        {
            // Adds the row's name to every failure reported in this iteration; without it, all
            // rows would fail at the same source line.
            SCOPED_TRACE(c.name);
            project::ProjectLibraryOptions options;
            options.libraryDirectory = folder.file("library");
            options.operationsDirectory = folder.file("operations");
            ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
            // Gives the pad the audio source that the sample setters and playbackOf depend on.
            ASSERT_TRUE(session.assignAudioSampleToPad(samplePadId, test::sampleNamed("kick")));
            if (c.setUp)
                c.setUp(session);

            // Read after the set-up, so that only the operation can account for a difference.
            const auto generation = session.getModelGeneration();
            const auto before = writableState(session);
            Log log;
            RecordingSessionListener listener { log };
            session.addListener(listener);

            EXPECT_EQ(c.operation(session), c.result);

            // The listener is declared after the session and is destroyed first, so it has to be
            // detached before the iteration ends.
            session.removeListener(listener);
            EXPECT_EQ(log, c.told);
            // A told operation must raise the generation by exactly one, however many calls it
            // makes, and an untold one must leave it alone.
            EXPECT_EQ(session.getModelGeneration(), generation + (c.told.empty() ? 0u : 1u));
            if (c.told.empty())
            {
                // Compared as a single bool, so a failure prints the short message and not the
                // contents of the tuple.
                EXPECT_TRUE(writableState(session) == before) << "nothing written";
            }
            if (c.check)
                c.check(*session.findPadTrack(samplePadId));
        }
    }

    // One folder serves all rows of a test; gtest builds a new fixture, and so a new folder, for
    // the next test.
    nolk::test::TemporaryFolder folder;
};

// The text carries the identifier of samplePadId, so a call about another pad would not match.
const Log toldPad { "pad pad-track-1-1" };
const Log toldMixer { "mixerParameters" };

// Valid only while the pad holds an audio sample, as the source pointer is used without a test.
// The reference points into the model and must not outlive the session.
const domain::AudioSamplePlaybackSettings& playbackOf(const domain::PadTrackModel& pad)
{
    return pad.audioSampleSource()->playback;
}

// An active loop and gate mode belong together: setting the loop switches the pad to gate, and
// one-shot is then refused. Writing the current trigger mode, region or ADSR succeeds silently,
// while writing the current loop is still told. In the refused ADSR row the first, third and fifth
// values add up to 1.1, in the accepted one to 0.6.
TEST_F(ProjectSessionPadSettingsTest, TriggerModeLoopAndRegion)
{
    // An ASSERT leaves only this lambda, so after a failed set-up the runner still goes on to the
    // operation.
    const auto looping = [](ProjectSession& s) { ASSERT_TRUE(s.setPadLoopSettings(samplePadId, activeLoop(0.1, 0.9, 1.0))); };

    run({
        { "one-shot refused while looping", looping,
          [](ProjectSession& s) { return s.setPadTriggerMode(samplePadId, domain::SampleTriggerMode::oneShot); }, false, {} },
        { "gate while looping is unchanged", looping,
          [](ProjectSession& s) { return s.setPadTriggerMode(samplePadId, domain::SampleTriggerMode::gate); }, true, {} },
        { "gate", {}, [](ProjectSession& s) { return s.setPadTriggerMode(samplePadId, domain::SampleTriggerMode::gate); },
          true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(playbackOf(p).triggerMode, domain::SampleTriggerMode::gate); } },
        { "trigger mode of an empty pad", {},
          [](ProjectSession& s) { return s.setPadTriggerMode(emptyPadId, domain::SampleTriggerMode::gate); }, false, {} },
        { "an active loop forces gate", {},
          [](ProjectSession& s) { return s.setPadLoopSettings(samplePadId, activeLoop(0.1, 0.9, 1.0)); }, true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(playbackOf(p).triggerMode, domain::SampleTriggerMode::gate); } },
        { "the same loop again is written and told", looping,
          [](ProjectSession& s) { return s.setPadLoopSettings(samplePadId, activeLoop(0.1, 0.9, 1.0)); }, true, toldPad },
        { "loop of an empty pad", {},
          [](ProjectSession& s) { return s.setPadLoopSettings(emptyPadId, activeLoop(0.1, 0.9, 1.0)); }, false, {} },
        { "region pulls the loop inside", looping,
          [](ProjectSession& s) { return s.setPadSampleRegion(samplePadId, { 0.25, 0.5 }); }, true, toldPad,
          [](const domain::PadTrackModel& p) {
              // The loop ran from 0.1 to 0.9 with its release at 1.0. The region 0.25 to 0.5
              // raises the start to 0.25 and lowers both the end and the release to 0.5.
              EXPECT_EQ(playbackOf(p).loop.loopStartNormalized, 0.25);
              EXPECT_EQ(playbackOf(p).loop.loopEndNormalized, 0.5);
              EXPECT_EQ(playbackOf(p).loop.loopReleaseNormalized, 0.5);
          } },
        { "the current region", {}, [](ProjectSession& s) { return s.setPadSampleRegion(samplePadId, { 0.0, 1.0 }); },
          true, {} },
        { "an empty region", {}, [](ProjectSession& s) { return s.setPadSampleRegion(samplePadId, { 0.5, 0.5 }); }, false,
          {} },
        { "ADSR over one", {}, [](ProjectSession& s) { return s.setPadAdsr(samplePadId, { 0.5, 1.0, 0.3, 1.0, 0.3 }); },
          false, {} },
        { "the current ADSR", {}, [](ProjectSession& s) { return s.setPadAdsr(samplePadId, {}); }, true, {} },
        { "ADSR", {}, [](ProjectSession& s) { return s.setPadAdsr(samplePadId, { 0.1, 1.0, 0.2, 0.5, 0.3 }); }, true,
          toldPad },
    });
}

// Cues begin with one at 0.0, keep at least minimumSlice between them and number at most 64.
// Appending refuses a position that breaks these rules, whereas moving a cue limits the position
// and succeeds.
TEST_F(ProjectSessionPadSettingsTest, ChopCues)
{
    // Copying an initializer_list copies the view and not the numbers. The numbers live until the
    // end of the full expression, so build these rows inside the run call that uses them, not in a
    // variable beforehand.
    const auto withCues = [](std::initializer_list<double> positions) {
        return [positions](ProjectSession& s) { ASSERT_TRUE(s.setPadChopCuePoints(samplePadId, cuesAt(positions))); };
    };
    // The last cue lies at 63/64 = 0.984375, which leaves far more than one slice before the 0.999
    // that is appended later. Only the count of 64 can therefore cause the refusal.
    const auto fullSet = [](ProjectSession& s) {
        domain::ChopCuePoints cues;
        cues.cueCount = 64;
        for (std::size_t i = 0; i < 64; ++i)
            cues.cuePositionsNormalized[i] = static_cast<double>(i) / 64.0;
        ASSERT_TRUE(s.setPadChopCuePoints(samplePadId, cues));
    };
    const auto cueCount = [](std::int32_t count) {
        return [count](const domain::PadTrackModel& p) { EXPECT_EQ(p.audioSampleSource()->chop.cueCount, count); };
    };

    // After a cue at 0.5, a new one exactly one slice later is accepted and one half a slice later
    // is refused, as is one less than a slice before the end. Moving the first cue to 0.3 leaves
    // it at 0.0, yet returns true, is told and raises the generation.
    run({
        { "ensure on no cues", {}, [](ProjectSession& s) { return s.ensureChopCuePoint1(samplePadId); }, true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(p.audioSampleSource()->chop, cuesAt({ 0.0 })); } },
        { "ensure again", withCues({ 0.0 }), [](ProjectSession& s) { return s.ensureChopCuePoint1(samplePadId); }, true,
          {} },
        { "ensure on an empty pad", {}, [](ProjectSession& s) { return s.ensureChopCuePoint1(emptyPadId); }, false, {} },
        { "append without a first cue", {},
          [](ProjectSession& s) { return s.createNextChopCuePoint(samplePadId, 0.5); }, false, {} },
        { "append to a full set", fullSet,
          [](ProjectSession& s) { return s.createNextChopCuePoint(samplePadId, 0.999); }, false, {} },
        { "append one slice after the last", withCues({ 0.0, 0.5 }),
          [](ProjectSession& s) { return s.createNextChopCuePoint(samplePadId, 0.5 + minimumSlice); }, true, toldPad,
          cueCount(3) },
        { "append closer than one slice", withCues({ 0.0, 0.5 }),
          [](ProjectSession& s) { return s.createNextChopCuePoint(samplePadId, 0.5 + minimumSlice / 2); }, false, {} },
        { "append past the last slice", withCues({ 0.0, 0.5 }),
          [](ProjectSession& s) { return s.createNextChopCuePoint(samplePadId, 1.0 - minimumSlice / 2); }, false, {} },
        { "move the first cue is told", withCues({ 0.0, 0.5 }),
          [](ProjectSession& s) { return s.moveChopCuePoint(samplePadId, 0, 0.3); }, true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(p.audioSampleSource()->chop, cuesAt({ 0.0, 0.5 })); } },
        { "move stops before the next cue", withCues({ 0.0, 0.2, 0.4, 0.6 }),
          [](ProjectSession& s) { return s.moveChopCuePoint(samplePadId, 2, 0.9); }, true, toldPad,
          [](const domain::PadTrackModel& p) {
              // Cue 2 is sent to 0.9 but cue 3 sits at 0.6, so it stops one slice earlier, at
              // about 0.599979.
              EXPECT_DOUBLE_EQ(p.audioSampleSource()->chop.cuePositionsNormalized[2], 0.6 - minimumSlice);
          } },
        { "invalid cue set", {},
          [](ProjectSession& s) { return s.setPadChopCuePoints(samplePadId, cuesAt({ 0.1, 0.5 })); }, false, {} },
    });
}

// Out-of-range values are treated differently by each setter: voice counts and choke groups are
// refused, mute groups and character values are clamped, and setPadPitch stores what it is given.
// Only stepping the pitch stops at -24 and 24.
TEST_F(ProjectSessionPadSettingsTest, VoicesMuteGroupsCharacterAndPitch)
{
    // Returns the operation itself, so the table can list just the numbers. Choke group 16 is
    // accepted and 17 refused.
    const auto voices = [](std::int32_t maxVoices, std::optional<std::int32_t> choke) {
        return [maxVoices, choke](ProjectSession& s) {
            domain::VoiceSettings voice;
            voice.maxVoices = maxVoices;
            voice.chokeGroup = choke;
            return s.setPadVoiceSettings(samplePadId, voice);
        };
    };
    // Only the field named by a row is read back: a rate of 10 is stored as 30, a gain of 150 as
    // 99.
    const auto character = [](std::int32_t rate, std::int32_t gain) {
        return [rate, gain](ProjectSession& s) {
            domain::CharacterEngineState state;
            state.tessik.rate = rate;
            state.tessik.gain = gain;
            return s.setPadCharacterEngineState(samplePadId, state);
        };
    };
    const auto muteGroupIs = [](std::int32_t group) {
        return [group](const domain::PadTrackModel& p) { EXPECT_EQ(playbackOf(p).muteGroup, group); };
    };
    const auto pitchIs = [](std::int32_t pitch) {
        return [pitch](const domain::PadTrackModel& p) { EXPECT_EQ(p.pitch().value, pitch); };
    };
    // Sets the starting pitch for the step rows: 22 + 5 would be 27 and ends at 24, while -24 - 1
    // stays at -24 and succeeds without a call. The step acts on the selected pad, so these rows
    // also need the new session to have the sample pad selected.
    const auto pitchedTo = [](std::int32_t pitch) {
        return [pitch](ProjectSession& s) { ASSERT_TRUE(s.setPadPitch(samplePadId, { pitch })); };
    };

    run({
        { "mute group above", {}, [](ProjectSession& s) { return s.setPadMuteGroup(samplePadId, 40); }, true, toldPad,
          muteGroupIs(32) },
        { "mute group below", {}, [](ProjectSession& s) { return s.setPadMuteGroup(samplePadId, -3); }, true, toldPad,
          muteGroupIs(0) },
        { "mute group of an empty pad", {}, [](ProjectSession& s) { return s.setPadMuteGroup(emptyPadId, 3); }, false,
          {} },
        { "no voices", {}, voices(0, std::nullopt), false, {} },
        { "65 voices", {}, voices(65, std::nullopt), false, {} },
        { "choke group 17", {}, voices(4, 17), false, {} },
        { "voices", {}, voices(4, 16), true, toldPad },
        { "character rate", {}, character(10, 25), true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(playbackOf(p).character.tessik.rate, 30); } },
        { "character gain", {}, character(100, 150), true, toldPad,
          [](const domain::PadTrackModel& p) { EXPECT_EQ(playbackOf(p).character.tessik.gain, 99); } },
        { "reverse of an empty pad", {}, [](ProjectSession& s) { return s.setPadReverse(emptyPadId, true); }, false, {} },
        { "step pitch up to the top", pitchedTo(22), [](ProjectSession& s) { return s.stepSelectedPadPitch(5); }, true,
          toldPad, pitchIs(24) },
        { "step pitch at the bottom", pitchedTo(-24), [](ProjectSession& s) { return s.stepSelectedPadPitch(-1); },
          true, {}, pitchIs(-24) },
        { "set pitch is not clamped", {}, [](ProjectSession& s) { return s.setPadPitch(samplePadId, { 40 }); }, true,
          toldPad, pitchIs(40) },
        { "the same pitch", {}, [](ProjectSession& s) { return s.setPadPitch(samplePadId, { 0 }); }, true, {} },
        { "rename trimmed", {}, [](ProjectSession& s) { return s.renamePadTrack(samplePadId, "  Snare  "); }, true,
          toldPad,
          [](const domain::PadTrackModel& p) {
              // The surrounding blanks are removed before storing; a name of blanks alone is
              // refused.
              EXPECT_EQ(p.name(), "Snare");
              EXPECT_EQ(p.metadata().nameMode, domain::PadNameMode::custom);
          } },
        { "rename to blanks", {}, [](ProjectSession& s) { return s.renamePadTrack(samplePadId, "   "); }, false, {} },
    });
}

// Mix setters refuse values out of range but report a valid mix even if nothing changed. Colour
// setters do the opposite for equal values: they return false and stay silent.
TEST_F(ProjectSessionPadSettingsTest, MixStatesAndColours)
{
    // Starts from a default mix and changes two fields, so 0.0 with parentGroup is the unchanged
    // state and each refusal comes from a single bad value.
    const auto padMix = [](double level, domain::PadTrackOutputRoute route) {
        return [level, route](ProjectSession& s) {
            domain::PadTrackMixState mix;
            mix.levelDecibels = level;
            mix.outputRoute = route;
            return s.setPadMixState(samplePadId, mix);
        };
    };
    const domain::TrackColour red { true, 255, 0, 0 };
    // A group colour is announced as a model change, unlike a pad colour, which names its pad.
    const Log toldModel { "model" };

    run({
        { "output route 1", {}, padMix(0.0, static_cast<domain::PadTrackOutputRoute>(1)), false, {} },
        { "13 dB", {}, padMix(13.0, domain::PadTrackOutputRoute::parentGroup), false, {} },
        { "unchanged pad mix is still told", {}, padMix(0.0, domain::PadTrackOutputRoute::parentGroup), true,
          toldMixer },
        { "group mix", {},
          [](ProjectSession& s) { return s.setGroupMixState(domain::GroupId { 1 }, { -6.0, 0.0, 0.0, 0.0, false, false }); },
          true, toldMixer },
        { "group mix out of range", {},
          [](ProjectSession& s) { return s.setGroupMixState(domain::GroupId { 1 }, { 0.0, 2.0, 0.0, 0.0, false, false }); },
          false, {} },
        { "mix of a missing track", {}, [](ProjectSession& s) { return s.setAudioTrackMixState(99, {}); }, false, {} },
        { "pad colour", {}, [red](ProjectSession& s) { return s.setPadTrackColour(samplePadId, red); }, true, toldPad },
        { "the same pad colour", {}, [](ProjectSession& s) { return s.setPadTrackColour(samplePadId, {}); }, false, {} },
        { "group colour", {}, [red](ProjectSession& s) { return s.setGroupTrackColour(domain::GroupId { 1 }, red); },
          true, toldModel },
        { "the same group colour", {},
          [](ProjectSession& s) {
              // Reads the colour from the session, so the row holds whatever colour the default
              // project gives group 1.
              return s.setGroupTrackColour(domain::GroupId { 1 }, s.findGroup(domain::GroupId { 1 })->trackColour());
          },
          false, {} },
    });
}

} // namespace
} // namespace nolk::runtime
