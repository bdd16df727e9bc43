// The render dialog's source model built from real projects and arrangements, and the request
// that carries the user's choices as a plain value.
#include "desktop/controller/DesktopRenderSourceModel.h"
#include "domain/ProjectModel.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/render/SettingsRenderRequest.h"

#include "tests/runtime/SessionPadFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using runtime::test::padId;

// Every test starts from a new default project and an arrangement that knows one audio asset. The
// helpers change these two, and build turns their present state into a source model.
class RenderSourceModelTest : public ::testing::Test
{
protected:
    RenderSourceModelTest()
    {
        // Describes one second of stereo sound, 48000 samples at 48 kHz, without a file behind it.
        // The clips made in addLane refer to it by id 1, so it is registered before a test can add
        // one.
        sequencer::AudioAssetMetadata asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        arrangement.registerAudioAssetMetadata(asset);
    }

    // Group and slot count from 1, as they do in padId, while the vectors count from 0: pad(2, 7)
    // is groups()[1].padTracks()[6]. Both must name an existing pad, as nothing checks them here.
    domain::PadTrackModel& pad(int group, int slot)
    {
        return project.groups()[static_cast<std::size_t>(group - 1)].padTracks()[static_cast<std::size_t>(slot - 1)];
    }

    // Replaces the whole pad, so whatever it held before is gone. The mute group is set afterwards
    // because it is not among the constructor arguments used here.
    void putSample(int group, int slot, const std::string& name, int muteGroup = 0)
    {
        pad(group, slot) = domain::PadTrackModel(padId(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(slot)),
                                                 static_cast<std::uint16_t>(slot), name,
                                                 domain::PadSource::audioSampleSource(runtime::test::sampleNamed(name)),
                                                 domain::PitchSemitones {});
        pad(group, slot).setMuteGroup(muteGroup);
    }

    // Adds the track to the project alone. Until addLane ties a lane to the same id, the
    // arrangement knows nothing of it.
    void addTrack(std::uint64_t id, const std::string& name)
    {
        project.audioTracks().emplace_back(id, name, domain::MixerChannelState {}, domain::InsertEffectChain {},
                                           domain::TrackColour {}, domain::AudioTrackChannelMode::stereo,
                                           domain::AudioTrackKind::audio, std::nullopt, std::string());
    }

    // A lane into the track, with a clip when asked.
    void addLane(std::uint64_t trackId, bool withClip)
    {
        // An id of 0 means that the lane or clip was not made. A failed assertion here leaves this
        // helper but not the test that called it.
        const auto lane = arrangement.createAudioLane(trackId, false);
        ASSERT_NE(lane, 0u);
        if (withClip)
        {
            ASSERT_NE(arrangement.createAudioClip(lane, 1, 0, 384, 0, 48000), 0u);
        }
    }

    // Reads the project and the arrangement afresh at each call, so a test can change them and
    // build again to compare.
    ui::SettingsRenderSourceModel build(bool songLoop = false, juce::String name = "Song")
    {
        return desktop::buildRenderSourceModel(project, arrangement, songLoop, std::move(name), juce::File("/library"));
    }

    domain::ProjectModel project = domain::createDefaultDesktopProject();
    sequencer::SequencerArrangementEngine arrangement;
};

TEST_F(RenderSourceModelTest, OnlySamplePadsMakeGroupsAndEachKeepsItsMuteGroup)
{
    EXPECT_TRUE(build().groups.empty()) << "a default project holds only empty pads";

    // An instrument pad is no stem source either.
    pad(1, 2) = domain::PadTrackModel(padId(1, 2), 2, "Synth",
                                      domain::PadSource::instrumentPluginSource(runtime::test::pluginState("synth")),
                                      domain::PitchSemitones {});
    EXPECT_TRUE(build().groups.empty());

    // Groups 2 and 3 get one sample each while group 1 has none, so places in the model differ
    // from those in the project: model.groups[0] is project.groups()[1]. The second sample has an
    // empty name, which must not keep its pad out.
    putSample(2, 7, "Kick", 5);
    putSample(3, 1, "", 0);
    const auto model = build();
    ASSERT_EQ(model.groups.size(), 2u);
    const auto& group = model.groups[0];
    EXPECT_EQ(group.groupIndex, project.groups()[1].groupIndex());
    EXPECT_EQ(group.groupId, project.groups()[1].id());
    EXPECT_EQ(group.name, juce::String(project.groups()[1].name()));
    ASSERT_EQ(group.pads.size(), 1u) << "one sample pad among fifteen empty ones";
    EXPECT_EQ(group.pads[0].padTrackId, padId(2, 7));
    // The index is the pad's slot, counted from 1, and not its place in the list, where it comes
    // first.
    EXPECT_EQ(group.pads[0].padIndex, 7);
    EXPECT_EQ(group.pads[0].groupIndex, group.groupIndex);
    EXPECT_EQ(group.pads[0].muteGroup, 5);
    EXPECT_EQ(group.pads[0].name, "Kick");
    EXPECT_TRUE(group.pads[0].selected);
    EXPECT_EQ(model.groups[1].pads[0].muteGroup, 0);
    EXPECT_EQ(model.groups[1].pads[0].name, "");
}

TEST_F(RenderSourceModelTest, TracksNeedAClipOnALaneAndAreListedOnce)
{
    // Four cases: track 11 has no lane and track 12 has a lane without a clip, so both drop out.
    // Track 13 has two lanes with clips, and track 14 has a clip but no name. The lanes of 13 are
    // added on either side of the lane of 14, so one entry per lane would give 13, 14, 13 instead
    // of 13, 14.
    addTrack(11, "No lane");
    addTrack(12, "Empty lane");
    addTrack(13, "Two lanes");
    addTrack(14, "");
    addLane(12, false);
    addLane(13, true);
    addLane(14, true);
    addLane(13, true);

    const auto model = build();
    ASSERT_EQ(model.audioTracks.size(), 2u);
    EXPECT_EQ(model.audioTracks[0].audioTrackId, 13u);
    EXPECT_EQ(model.audioTracks[0].name, "Two lanes");
    EXPECT_EQ(model.audioTracks[1].audioTrackId, 14u) << "project order";
    EXPECT_TRUE(model.audioTracks[1].selected);
}

TEST_F(RenderSourceModelTest, RangeNameAndDestinationFollowTheProject)
{
    // The song's loop switch picks the first range offered. An empty project name passes through
    // as it is, with no substitute, and the folder given becomes the destination unchanged.
    EXPECT_EQ(build(true).defaultRange, ui::SettingsRenderRange::loop);
    EXPECT_EQ(build(false).defaultRange, ui::SettingsRenderRange::all);
    EXPECT_EQ(build(false, "").projectName, "");
    EXPECT_EQ(build().defaultDestination, juce::File("/library"));
}

TEST(SettingsRenderRequestTest, EnumValuesAndDefaultsAreThoseTheRenderCommandReads)
{
    // Pins the numbers behind the names, so inserting or reordering an enumerator fails here even
    // where code that uses the names would still compile.
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderRange::loop), 0);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderRange::all), 1);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderType::stems), 1);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderFileType::mp3), 1);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderSampleRate::hz48000), 1);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderBitDepth::float32), 2);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderMp3BitRate::kbps128), 0);
    EXPECT_EQ(static_cast<int>(ui::SettingsRenderMp3BitRate::kbps320), 3);

    const ui::SettingsRenderRequest request;
    EXPECT_EQ(request.range, ui::SettingsRenderRange::loop);
    EXPECT_EQ(request.type, ui::SettingsRenderType::master);
    EXPECT_EQ(request.fileType, ui::SettingsRenderFileType::wav);
    EXPECT_EQ(request.sampleRate, ui::SettingsRenderSampleRate::hz44100);
    EXPECT_EQ(request.bitDepth, ui::SettingsRenderBitDepth::bits24);
    EXPECT_EQ(request.mp3BitRate, ui::SettingsRenderMp3BitRate::kbps320);
    // The two defaults differ on purpose in this check: a bare request starts at loop, while a
    // source model starts at all.
    EXPECT_EQ(ui::SettingsRenderSourceModel {}.defaultRange, ui::SettingsRenderRange::all);
}

TEST(SettingsRenderRequestTest, CopiesAndMovesKeepSelectionsAndTheChoosersDetail)
{
    ui::SettingsRenderRequest request;
    request.type = ui::SettingsRenderType::stems;
    request.destinationDetail = "chooser detail";
    request.name = "Song";
    ui::SettingsRenderGroupItem group;
    group.name = "Drums";
    // The two pads differ in selection and mute group, so a copy that reset its fields or mixed up
    // the pads would be noticed.
    group.pads.push_back({ padId(1, 1), 1, 1, 0, "Kick", true });
    group.pads.push_back({ padId(1, 2), 1, 2, 3, "Snare", false });
    group.selected = false;
    request.groups.push_back(group);
    request.audioTracks.push_back({ 7, "Bass", false });

    // Shared by both checks, with the trace naming the one that failed. A fatal assertion returns
    // from the lambda alone, so the move is still checked after a failed copy.
    const auto expect = [](const ui::SettingsRenderRequest& copy, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(copy.type, ui::SettingsRenderType::stems);
        EXPECT_EQ(copy.destinationDetail, "chooser detail");
        EXPECT_EQ(copy.name, "Song");
        ASSERT_EQ(copy.groups.size(), 1u);
        ASSERT_EQ(copy.groups[0].pads.size(), 2u);
        EXPECT_TRUE(copy.groups[0].pads[0].selected);
        EXPECT_FALSE(copy.groups[0].pads[1].selected);
        EXPECT_EQ(copy.groups[0].pads[1].muteGroup, 3);
        EXPECT_FALSE(copy.groups[0].selected);
        ASSERT_EQ(copy.audioTracks.size(), 1u);
        EXPECT_FALSE(copy.audioTracks[0].selected);
    };
    const auto copied = request;
    expect(copied, "copied");
    // The move takes from a second copy, which leaves the original request whole. What remains in
    // `source` is not examined.
    auto source = request;
    const auto moved = std::move(source);
    expect(moved, "moved");
}

} // namespace
