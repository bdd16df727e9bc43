// Audio files put on the song timeline by the import tools: where each clip lands, what the
// answer says, and that a refused call (also one refused halfway through several files) leaves
// no track, lane, clip or asset behind.
#include "McpResultChecks.h"
#include "McpTimelineTrackEditFixture.h"
#include "mcp/tools/McpTimelineAudioImportHandlers.h"
#include "mcp/tools/McpTimelineTrackHandlers.h"

namespace nolk::mcp::test
{
namespace
{
// Calls the three import handlers with real WAV files and follows the ids in each answer back into
// the arrangement to see what was made. Refusals come at two stages. Bad arguments and files that
// cannot be read are caught before an undo step opens, while a failure inside the import comes
// after it and has to be rolled back by the cancel callback. The log in hooks->calls tells the two
// apart. Arguments start from fresh() and are extended through with().
class McpTimelineAudioImportHandlersTest : public McpTimelineTrackEditFixture
{
protected:
    juce::var dropOne(const juce::var& arguments) { return handlers::addAudioToSongTimeline(host.service())(arguments); }
    juce::var createClip(const juce::var& arguments)
    {
        return handlers::createTimelineAudioClip(host.service())(arguments);
    }
    juce::var dropMany(const juce::var& arguments)
    {
        return handlers::addAudioFilesToSongTimeline(host.service())(arguments);
    }

    juce::var pathArguments(const juce::File& file) { return with(fresh(), "path", file.getFullPathName()); }
    juce::var pathsArguments(const juce::var& paths) { return with(fresh(), "paths", paths); }

    static std::uint64_t id(const juce::var& value) { return idValue(value); }

    // A helper that returns a value cannot use ASSERT, so a missing clip is reported and an empty
    // one is returned, which lets the caller's comparison run without a null pointer. The result
    // is a reference and not a copy, so read it before the next edit.
    const sequencer::AudioClip& clipOf(const juce::var& answer)
    {
        const auto* clip = arrangement().findAudioClip(id(answer["audioClipId"]));
        EXPECT_NE(clip, nullptr);
        static const sequencer::AudioClip none;
        return clip != nullptr ? *clip : none;
    }
};

TEST_F(McpTimelineAudioImportHandlersTest, OnlyTheTimelineVariantMakesTheSongThePlaybackTarget)
{
    const auto wav = writeWav("kick.wav", 2);
    // Starting from the pattern lets both outcomes show: the plain drop must leave this target
    // alone and the timeline variant must change it. With the song already active the second check
    // would prove nothing.
    ASSERT_TRUE(host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern()));

    // A tick other than 0, so a clip placed at the start of the song would be noticed.
    const auto dropped = dropOne(with(pathArguments(wav), "timelineStartTick", 192));
    EXPECT_EQ(memberNames(dropped), juce::StringArray({ "ok", "modelGeneration", "audioTrackId", "audioLaneId",
                                                        "audioClipId", "audioAssetId", "channelMode" }));
    EXPECT_EQ(dropped["channelMode"].toString(), "stereo");
    EXPECT_EQ(clipOf(dropped).timelineStartTick, 192);
    // Has to be checked before createClip below, which switches the target to the song.
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isPattern());
    EXPECT_EQ(undoNames().back(), "Drop audio file on SONG timeline");

    const auto created = createClip(pathArguments(wav));
    EXPECT_EQ(memberNames(created), juce::StringArray({ "ok", "modelGeneration", "audioTrackId", "audioLaneId",
                                                        "audioClipId", "audioAssetId", "channelMode", "timelineItems" }));
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong());
    // The list covers the timeline and not just the new clip: the one dropped above and the one
    // created here make two.
    EXPECT_EQ(created["timelineItems"].size(), 2);
    EXPECT_NE(id(created["audioTrackId"]), id(dropped["audioTrackId"])) << "no destination: a new track";
    EXPECT_EQ(undoNames().back(), "Create audio clip on timeline");
    // The answer carries the generation as it stands after the whole call, the switch of the
    // playback target included.
    EXPECT_EQ(static_cast<int>(created["modelGeneration"]), generation());
}

TEST_F(McpTimelineAudioImportHandlersTest, ALaneGivenWithATrackPutsTheClipOnTheLanesOwnTrack)
{
    const auto first = handlers::addAudioTrack(host.service())(fresh());
    const auto second = handlers::addAudioTrack(host.service())(fresh());

    // The two destinations contradict each other on purpose: the lane belongs to the first track,
    // the track id names the second. The lane decides.
    auto arguments = with(pathArguments(writeWav("snare.wav", 2)), "destinationAudioLaneId", first["audioLaneId"]);
    arguments = with(arguments, "destinationAudioTrackId", second["audioTrackId"]);
    arguments = with(arguments, "displayName", "  Snare Top  ");
    const auto answer = dropOne(arguments);

    EXPECT_EQ(id(answer["audioTrackId"]), id(first["audioTrackId"]));
    EXPECT_EQ(id(answer["audioLaneId"]), id(first["audioLaneId"]));
    EXPECT_EQ(clipOf(answer).audioLaneId, id(first["audioLaneId"]));
    // Still the two tracks made above: the conflict is not settled by adding a third.
    EXPECT_EQ(tracks().size(), 2u);
    sequencer::AudioAssetMetadata asset;
    // The metadata is filled in through the second argument and is meaningful only when the call
    // returns true, so the test stops here otherwise.
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(id(answer["audioAssetId"]), asset));
    // The spaces around the name are cut off and the one inside it stays.
    EXPECT_EQ(asset.asset.displayName, "Snare Top");
}

TEST_F(McpTimelineAudioImportHandlersTest, SeveralFilesGetATrackEachAtTheSameTick)
{
    // One mono and one stereo file, so a channel mode taken from the wrong file would show.
    const auto mono = writeWav("mono.wav", 1).getFullPathName();
    const auto stereo = writeWav("stereo.wav", 2).getFullPathName();
    ASSERT_TRUE(host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern()));

    // The second path has a space in front. It is trimmed before the file is opened, or it would
    // not count as absolute, but the answer repeats it untrimmed so that a caller can match
    // entries to its own list.
    const auto answer = dropMany(with(pathsArguments(json::array({ mono, " " + stereo })), "timelineStartTick", 384));
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "timelineStartTick", "importedCount",
                                                       "imports", "timelineItems" }));
    EXPECT_EQ(static_cast<int>(answer["importedCount"]), 2);
    EXPECT_EQ(static_cast<juce::int64>(answer["timelineStartTick"]), 384);
    // The checks below index into the list and dereference its array pointer, so a wrong size has
    // to end the test here.
    ASSERT_EQ(answer["imports"].size(), 2);
    const auto& imports = answer["imports"];
    EXPECT_EQ(imports[0]["path"].toString(), mono);
    EXPECT_EQ(imports[1]["path"].toString(), " " + stereo) << "the path as it was sent";
    EXPECT_EQ(imports[0]["channelMode"].toString(), "mono");
    EXPECT_EQ(imports[1]["channelMode"].toString(), "stereo");
    EXPECT_NE(id(imports[0]["audioTrackId"]), id(imports[1]["audioTrackId"]));
    for (const auto& entry : *imports.getArray())
        EXPECT_EQ(clipOf(entry).timelineStartTick, 384);
    EXPECT_EQ(memberNames(imports[0]), juce::StringArray({ "path", "audioTrackId", "audioLaneId", "audioClipId",
                                                           "audioAssetId", "channelMode" }));
    EXPECT_EQ(tracks().size(), 2u);
    // Tracks are added in the order of the paths, so the first one belongs to the mono file.
    EXPECT_EQ(tracks()[0].channelMode(), domain::AudioTrackChannelMode::mono);
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong());
    // Both files share one step, and its label counts them.
    EXPECT_EQ(undoNames(), (Names { "Drop 2 audio files on SONG timeline" }));
}

TEST_F(McpTimelineAudioImportHandlersTest, RefusedCallsLeaveNothingBehind)
{
    // Both files are good, so in the calls that mix them with a bad entry the bad entry is the
    // only reason to refuse.
    const auto a = writeWav("a.wav", 2).getFullPathName();
    const auto c = writeWav("c.wav", 1).getFullPathName();
    // This file exists, so it passes the check for availability and fails only when it is decoded.
    const auto text = files.file("b.txt");
    ASSERT_TRUE(text.replaceWithText("not audio"));
    // Only the path is made here, no file is written to it.
    const auto missing = files.file("b.wav").getFullPathName();
    hooks->calls.clear();

    // The cases follow a call through its checks: an array, not empty, strings only, none blank
    // after trimming, all absolute, then available, then decodable. "~/b.wav" is not expanded to a
    // home folder. 2147483648 is one above the largest 32-bit signed value and must be refused,
    // not wrapped to a negative number. With several files the message ends in the name of the bad
    // one, as in "(b.txt)"; the single-file tools leave it out.
    expectRefusalsChangeNothing({
        { [&] { dropMany(pathsArguments(json::array({}))); }, "paths must contain at least one string" },
        { [&] { dropMany(pathsArguments(json::array({ 1 }))); }, "paths must contain only strings" },
        { [&] { dropMany(pathsArguments(json::array({ "  " }))); }, "paths must not contain empty strings" },
        { [&] { dropMany(pathsArguments(a)); }, "paths must be an array of strings" },
        { [&] { dropMany(fresh()); }, "Missing required argument: paths" },
        { [&] { dropMany(pathsArguments(json::array({ a, "b.wav" }))); }, "paths must contain only absolute paths" },
        { [&] { dropMany(pathsArguments(json::array({ a, "~/b.wav" }))); }, "paths must contain only absolute paths" },
        { [&] { dropMany(pathsArguments(json::array({ a, missing }))); }, "Dropped file is not available: b.wav" },
        { [&] { dropMany(pathsArguments(json::array({ a, text.getFullPathName(), c }))); },
          "Selected file could not be decoded as audio. (b.txt)" },
        { [&] { dropMany(with(pathsArguments(json::array({ a })), "timelineStartTick", 2147483648LL)); },
          "timelineStartTick must be between 0 and 2147483647" },
        { [&] { dropOne(with(fresh(), "path", "a.wav")); }, "path must be an absolute path" },
        { [&] { dropOne(pathArguments(text)); }, "Selected file could not be decoded as audio." },
        { [&] { createClip(with(fresh(), "path", missing)); }, "Dropped file is not available." },
        { [&] { createClip(with(with(fresh(), "path", a), "destinationAudioLaneId", 2147483648LL)); },
          "destinationAudioLaneId must be between 0 and 2147483647" },
        { [&] { createClip(with(with(fresh(), "path", a), "destinationAudioTrackId", -1)); },
          "destinationAudioTrackId must be between 0 and 2147483647" },
        { [&] { dropOne(with(with(fresh(), "path", a), "displayName", 5)); }, "displayName must be a string" },
    });
    // Decoding is tried before the step opens, so even the good files sent along with b.txt have
    // not reached the project.
    EXPECT_TRUE(hooks->calls.empty()) << "no gesture was begun";
}

// Refusals the session finds only while importing: the step opened, so the project goes back to
// where it was and the history gains nothing. Every file of a call or none of them stays.
TEST_F(McpTimelineAudioImportHandlersTest, AFailureAfterTheStepBeganTakesBackEveryFile)
{
    // The good file goes first in the call below, so there is already an import to take back when
    // the second one fails.
    const auto a = writeWav("a.wav", 2).getFullPathName();
    // Decodable, but holds no audio: the session refuses it once the first file is in.
    nolk::test::GeneratedAudio silence;
    silence.sampleRate = 48000.0;
    silence.numChannels = 2;
    // No frames at all: the header is valid and describes a stereo format, so the decoding check
    // lets the file through.
    silence.numFrames = 0;
    silence.bitsPerSample = 16;
    silence.sample = nolk::test::GeneratedAudioFiles::sine(220.0, 48000.0, 0.0f);
    const auto empty = files.file("empty.wav");
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(empty, silence));

    const auto error = messageOf([&] { dropMany(pathsArguments(json::array({ a, empty.getFullPathName() }))); });
    // Only the end is compared. The text before it is the session's own, and the tool adds the
    // file name.
    EXPECT_TRUE(juce::String(error).endsWith(" (empty.wav)")) << error;
    // 77 is within the allowed range, so the argument check accepts it. The lane does not exist,
    // and only the session finds that out.
    EXPECT_EQ(messageOf([&] { createClip(with(with(fresh(), "path", a), "destinationAudioLaneId", 77)); }),
              "Selected audio lane is not available.");

    EXPECT_TRUE(tracks().empty());
    EXPECT_EQ(arrangement().getAudioLaneCount(), 0);
    EXPECT_EQ(arrangement().getAudioClipCount(), 0);
    // The asset count matters as much as the clips: a.wav had been taken in before the failure,
    // and its entry must go too.
    EXPECT_EQ(arrangement().getAudioAssetCount(), 0);
    EXPECT_TRUE(undoNames().empty());
    // Each begin is paired with a cancel and there is no finish, so neither attempt could enter
    // the history.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Drop 2 audio files on SONG timeline",
                                                        "cancelProjectUndoGestureAndRestore",
                                                        "begin Create audio clip on timeline",
                                                        "cancelProjectUndoGestureAndRestore" }));
}

// Several files go in only under a step of their own: inside someone else's gesture none do.
TEST_F(McpTimelineAudioImportHandlersTest, AnImportWhileAnotherGestureIsOpenIsRefusedWhole)
{
    const auto a = writeWav("a.wav", 2).getFullPathName();
    const auto b = writeWav("b.wav", 1).getFullPathName();
    // Both files are valid, so the open gesture is the only thing that can refuse the call.
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));

    EXPECT_EQ(messageOf([&] { dropMany(pathsArguments(json::array({ a, b }))); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_TRUE(tracks().empty());
    EXPECT_EQ(arrangement().getAudioClipCount(), 0);
    EXPECT_EQ(arrangement().getAudioAssetCount(), 0);
}

} // namespace
} // namespace nolk::mcp::test
