// The plan of a render dialog's RENDER: folders, file names, stems and the reasons a render
// cannot start, on real arrangements.
#include "desktop/controller/render/SettingsRenderPlan.h"
#include "sequencer/SequencerArrangementEngine.h"

#include "tests/runtime/SessionPadFixtures.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using namespace nolk;
using runtime::test::padId;

// The projects folder from which the expected paths are built. A destination that is empty or
// equal to it leads to its Renders subfolder.
const juce::File library("/home/user/Documents/Nolk Studio Projects");

ui::SettingsRenderRequest requestOf(ui::SettingsRenderType type, const juce::String& name, juce::File destination = {})
{
    // Fields not set here keep the defaults of the request, so a test names only what matters to
    // it. Leaving the destination out means the library.
    ui::SettingsRenderRequest request;
    request.type = type;
    request.name = name;
    request.destination = std::move(destination);
    return request;
}

TEST(SettingsRenderPlanTest, FoldersAndFileNames)
{
    const juce::File elsewhere("/home/user/Music/Out");
    const struct
    {
        const char* description;
        ui::SettingsRenderType type;
        juce::String name;
        juce::File destination;
        // The folder to show the user, while output is the one the files go into. They differ for
        // stems, which get a subfolder named after the render.
        juce::File reveal;
        juce::File output;
    } cases[] = {
        { "master, empty destination", ui::SettingsRenderType::master, "My Song", {},
          library.getChildFile("Renders"), library.getChildFile("Renders") },
        { "master into the library itself", ui::SettingsRenderType::master, "My Song", library,
          library.getChildFile("Renders"), library.getChildFile("Renders") },
        { "master elsewhere", ui::SettingsRenderType::master, "My Song", elsewhere, elsewhere, elsewhere },
        { "stems get a folder of the name", ui::SettingsRenderType::stems, "My Song", {},
          library.getChildFile("Renders"), library.getChildFile("Renders/My Song") },
        { "a name of dots", ui::SettingsRenderType::stems, "..", {}, library.getChildFile("Renders"),
          library.getChildFile("Renders/NEW PROJECT") },
        { "a name that climbs", ui::SettingsRenderType::stems, "../../etc", elsewhere, elsewhere,
          elsewhere.getChildFile("-..-etc") },
    };
    // The last check holds the rule that matters for typed names: the output folder is the
    // revealed one or lies below it. For "../../etc" the slashes become dashes, giving
    // "..-..-etc", and the leading dots go, which leaves the harmless single name "-..-etc".
    for (const auto& c : cases)
    {
        const auto request = requestOf(c.type, c.name, c.destination);
        EXPECT_EQ(desktop::renderRevealDirectory(request, library), c.reveal) << c.description;
        EXPECT_EQ(desktop::renderOutputDirectory(request, library), c.output) << c.description;
        EXPECT_TRUE(c.output == c.reveal || c.output.isAChildOf(c.reveal)) << c.description;
    }

    // Slashes, backslashes and colons become dashes, while characters such as * and ? are dropped.
    // Leading dots and outer spaces are cut, so ".. - KICK" ends as "- KICK"; dots further in, as
    // in "v1.0", and letters outside ASCII stay. If nothing remains the stem is NEW PROJECT.
    const std::pair<juce::String, juce::String> stems[] = {
        { "  My Song ", "My Song" }, { "..", "NEW PROJECT" },        { ".x", "x" },
        { ".. - KICK", "- KICK" },   { "a/b:c\\d", "a-b-c-d" },       { "", "NEW PROJECT" },
        { "Mix*?<>|", "Mix" },       { "  ...  ", "NEW PROJECT" },    { "v1.0 (final)", "v1.0 (final)" },
        { juce::String::fromUTF8("Mix \xc3\x84 \xe9\x9f\xb3 final"), juce::String::fromUTF8("Mix \xc3\x84 \xe9\x9f\xb3 final") },
    };
    for (const auto& [text, expected] : stems)
        EXPECT_EQ(desktop::renderFileStem(text), expected) << text;
}

TEST(SettingsRenderPlanTest, FormatChoices)
{
    ui::SettingsRenderRequest request;
    // Values outside the three choices, above or below, give 24 bits, which is also what the
    // dialog shows when it opens.
    const std::pair<int, int> bits[] = { { 0, 16 }, { 1, 24 }, { 2, 32 }, { 5, 24 }, { -1, 24 } };
    for (const auto& [choice, expected] : bits)
    {
        request.bitDepth = static_cast<ui::SettingsRenderBitDepth>(choice);
        EXPECT_EQ(desktop::renderWavBitsPerSample(request), expected) << choice;
    }
    // Unknown choices give the highest rate, 320, and not the nearest or the first one.
    const std::pair<int, int> rates[] = { { 0, 128 }, { 1, 192 }, { 2, 256 }, { 3, 320 }, { 7, 320 }, { -1, 320 } };
    for (const auto& [choice, expected] : rates)
    {
        request.mp3BitRate = static_cast<ui::SettingsRenderMp3BitRate>(choice);
        EXPECT_EQ(desktop::renderMp3BitRateKbps(request), expected) << choice;
    }
    // An unknown choice gives 44100 Hz, the same as choice 0.
    const std::pair<int, double> sampleRates[] = { { 0, 44100.0 }, { 1, 48000.0 }, { 4, 44100.0 } };
    for (const auto& [choice, expected] : sampleRates)
    {
        request.sampleRate = static_cast<ui::SettingsRenderSampleRate>(choice);
        EXPECT_EQ(desktop::renderTargetSampleRate(request), expected) << choice;
    }
}

ui::SettingsRenderPadItem padItem(std::uint16_t group, std::uint16_t slot, int muteGroup, const juce::String& name,
                                  bool selected = true)
{
    // The slot counts from 1, whereas the pad indices of a finished job count from 0.
    return { padId(group, slot), group, slot, muteGroup, name, selected };
}

std::vector<juce::String> labelsOf(const std::vector<desktop::SettingsRenderJob>& stems)
{
    std::vector<juce::String> labels;
    // Keeps the order of the jobs, so one comparison of the lists checks names, order and
    // omissions together.
    for (const auto& stem : stems)
        labels.push_back(stem.label);
    return labels;
}

TEST(SettingsRenderPlanTest, StemsInOrder)
{
    ui::SettingsRenderRequest request;
    request.type = ui::SettingsRenderType::stems;
    ui::SettingsRenderGroupItem drums;
    drums.groupIndex = 1;
    drums.name = "DRUMS";
    // Kick and Snare share mute group 1 and become one stem, although another pad stands between
    // them. The name of blanks counts as no name and gives PAD 03, and the unselected Hat is left
    // out.
    drums.pads = { padItem(1, 1, 1, "Kick"), padItem(1, 3, 0, "  "), padItem(1, 2, 1, "Snare"),
                   padItem(1, 4, 0, "Hat", false) };
    ui::SettingsRenderGroupItem unnamed;
    unnamed.groupIndex = 2;
    // Listed in the reverse of the expected order: within a group the pads without a mute group
    // come first, then the mute groups by rising number. Perc therefore leads, followed by B of
    // mute group 1 and A of mute group 2.
    unnamed.pads = { padItem(2, 5, 2, "A"), padItem(2, 6, 1, "B"), padItem(2, 7, 0, " Perc ") };
    ui::SettingsRenderGroupItem broken;
    broken.groupIndex = 3;
    broken.name = "BROKEN";
    // The pad is selected and named but has a default id, so no stem can be tied to it and the
    // whole group yields nothing.
    broken.pads = { { domain::PadTrackId(), 3, 1, 0, "no id", true } };
    request.groups = { drums, unnamed, broken };
    // Track id 0 is skipped even though it is selected. The others keep their list order, 42
    // before 7, and are not sorted by id.
    request.audioTracks = { { 0, "ZERO", true }, { 42, "", true }, { 7, "BASS", true }, { 8, "OFF", false } };

    const auto stems = desktop::buildStemRenderJobs(request);
    EXPECT_EQ(labelsOf(stems), (std::vector<juce::String> { "PAD 03", "DRUMS MUTE 1", "Perc", "GROUP 2 MUTE 1",
                                                            "GROUP 2 MUTE 2", "AUDIO TRACK 42", "BASS" }));
    ASSERT_EQ(stems.size(), 7u);
    // Pad indices run through the groups in steps of 16: group 1 slot 3 gives 2, and group 2 slot
    // 6 gives 16 + 5 = 21.
    EXPECT_EQ(stems[0].padIndices, (std::set<int> { 2 }));
    EXPECT_EQ(stems[1].padIndices, (std::set<int> { 0, 1 }));
    EXPECT_EQ(stems[3].padIndices, (std::set<int> { 21 }));
    EXPECT_EQ(stems[5].audioTrackIds, (std::set<std::uint64_t> { 42 }));
    EXPECT_TRUE(stems[5].padIndices.empty());
}

// A real arrangement with one registered audio asset, so that a plan is tested against actual
// clips. The tests add the clips and choose the loop.
class SettingsRenderPlanArrangementTest : public ::testing::Test
{
protected:
    SettingsRenderPlanArrangementTest()
    {
        sequencer::AudioAssetMetadata asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        arrangement.registerAudioAssetMetadata(asset);
    }

    std::uint64_t audioClipOn(std::uint64_t trackId, std::int64_t start)
    {
        // Each call makes a lane on the given track and a clip of 384 ticks that uses asset 1 from
        // the constructor. The id is returned so that a test can look for exactly this clip in a
        // job.
        const auto lane = arrangement.createAudioLane(trackId, false);
        const auto clip = arrangement.createAudioClip(lane, 1, start, 384, 0, 48000);
        EXPECT_NE(arrangement.findAudioClip(clip), nullptr);
        return clip;
    }

    desktop::SettingsRenderPlan plan(const ui::SettingsRenderRequest& request, std::int64_t loopStart = 0,
                                     std::int64_t loopLength = 0)
    {
        // The loop is passed as a start and a length. Both default to 0, an empty loop, so a test
        // that renders the loop has to give a length.
        return desktop::prepareSettingsRenderPlan(request, { arrangement, loopStart, loopLength, "{}", nullptr, library });
    }

    sequencer::SequencerArrangementEngine arrangement;
};

TEST_F(SettingsRenderPlanArrangementTest, ReasonsARenderCannotStart)
{
    // A clip on an instrument track is there from the start, which shows that MIDI alone does not
    // count as audio to render.
    const auto midiClip = arrangement.createMidiClip(9, 0, 768);
    ASSERT_NE(arrangement.findMidiClip(midiClip), nullptr);

    auto master = requestOf(ui::SettingsRenderType::master, "Song");
    master.range = ui::SettingsRenderRange::loop;
    // A loop of length 0 leaves no range, and this is reported although the arrangement has a
    // clip.
    auto emptyLoop = plan(master, 384, 0);
    EXPECT_FALSE(emptyLoop.ok);
    EXPECT_EQ(emptyLoop.message, "There is no song timeline range to render.");

    master.range = ui::SettingsRenderRange::all;
    const auto midiOnly = plan(master);
    EXPECT_FALSE(midiOnly.ok);
    EXPECT_EQ(midiOnly.message, "There is no song timeline audio to render.");

    // From here on there is audio, which removes the previous reason. The clip starts at tick
    // 3840, so the loop from 0 to 384 further down misses it.
    audioClipOn(7, 3840);
    auto stems = requestOf(ui::SettingsRenderType::stems, "Song");
    stems.range = ui::SettingsRenderRange::all;
    // This request lists no groups and no tracks, which is reported before the plan looks for
    // clips in the range.
    const auto nothingSelected = plan(stems);
    EXPECT_FALSE(nothingSelected.ok);
    EXPECT_EQ(nothingSelected.message, "No stems are selected for render.");

    stems.range = ui::SettingsRenderRange::loop;
    stems.audioTracks = { { 7, "BASS", true } };
    const auto outsideTheLoop = plan(stems, 0, 384);
    EXPECT_FALSE(outsideTheLoop.ok);
    EXPECT_EQ(outsideTheLoop.message, "Selected stems do not contain clips in the selected range.");
    EXPECT_TRUE(outsideTheLoop.jobs.empty());
}

TEST_F(SettingsRenderPlanArrangementTest, JobsCarryTheChosenRateTheRangeAndOnlyTheirClips)
{
    // The clips cover ticks 0 to 384 and 3840 to 4224, so a loop of 768 ticks contains the first
    // and not the second.
    const auto bass = audioClipOn(7, 0);
    const auto keys = audioClipOn(8, 3840);
    const auto midiClip = arrangement.createMidiClip(9, 0, 768);

    auto master = requestOf(ui::SettingsRenderType::master, "My Song");
    master.range = ui::SettingsRenderRange::all;
    // The asset has 48000 Hz, so the 44100 expected in the job can come only from the request.
    master.sampleRate = ui::SettingsRenderSampleRate::hz44100;
    const auto whole = plan(master);
    ASSERT_TRUE(whole.ok) << whole.message;
    ASSERT_EQ(whole.jobs.size(), 1u);
    const auto& job = whole.jobs.front();
    EXPECT_EQ(job.label, "master");
    EXPECT_EQ(job.fileStem, "My Song");
    EXPECT_EQ(job.request.sampleRate, 44100.0);
    EXPECT_EQ(job.request.startTick, 0);
    // The range for ALL ends with the last clip, 3840 + 384 = 4224. The effect tail beyond it is
    // left to be detected during the render, which a loop with its fixed end does not ask for.
    EXPECT_EQ(job.request.endTick, 3840 + 384);
    EXPECT_TRUE(job.request.detectEffectTail);
    EXPECT_EQ(job.request.sequencerState, "{}");
    EXPECT_EQ(job.request.audioClipIds, (std::set<std::uint64_t> { bass, keys }));
    // Instrument tracks sound in the master too.
    EXPECT_EQ(job.request.midiClipIds, (std::set<std::uint64_t> { midiClip }));

    // A fixed-point or MP3 master goes through playback's output safety stage; a float master
    // and stems are written as mixed.
    EXPECT_TRUE(job.request.masterOutputSafety) << "24-bit WAV";
    // The third case shows that the bit depth has no say for MP3: it is still set to float, yet
    // the output safety stage stays on.
    const std::tuple<ui::SettingsRenderFileType, ui::SettingsRenderBitDepth, bool> formats[] = {
        { ui::SettingsRenderFileType::wav, ui::SettingsRenderBitDepth::bits16, true },
        { ui::SettingsRenderFileType::wav, ui::SettingsRenderBitDepth::float32, false },
        { ui::SettingsRenderFileType::mp3, ui::SettingsRenderBitDepth::float32, true },
    };
    for (const auto& [fileType, bitDepth, limited] : formats)
    {
        auto format = master;
        format.fileType = fileType;
        format.bitDepth = bitDepth;
        const auto formatPlan = plan(format);
        ASSERT_EQ(formatPlan.jobs.size(), 1u);
        EXPECT_EQ(formatPlan.jobs[0].request.masterOutputSafety, limited)
            << static_cast<int>(fileType) << " " << static_cast<int>(bitDepth);
    }

    // Folder and file are cleaned separately. The name ".." alone becomes NEW PROJECT, while the
    // file name is joined first as ".. - KICK" and then loses its dots, which gives "- KICK".
    auto stems = requestOf(ui::SettingsRenderType::stems, "..");
    stems.range = ui::SettingsRenderRange::loop;
    stems.sampleRate = ui::SettingsRenderSampleRate::hz48000;
    // Both tracks are selected, and one having no clip in the loop does not fail the plan: that
    // job is left out. The plan fails only when no job remains.
    stems.audioTracks = { { 8, "KEYS", true }, { 7, "KICK", true } };
    const auto loop = plan(stems, 0, 768);
    ASSERT_TRUE(loop.ok) << loop.message;
    ASSERT_EQ(loop.jobs.size(), 1u) << "KEYS lies outside the loop and is skipped";
    EXPECT_EQ(loop.outputFolder, library.getChildFile("Renders/NEW PROJECT"));
    EXPECT_EQ(loop.jobs[0].fileStem, "- KICK");
    EXPECT_EQ(loop.jobs[0].label, "KICK");
    EXPECT_EQ(loop.jobs[0].request.sampleRate, 48000.0);
    EXPECT_FALSE(loop.jobs[0].request.detectEffectTail);
    EXPECT_EQ(loop.jobs[0].request.endTick, 768);
    // The label KICK belongs to track 7, so its job holds the clip made there. The MIDI clip on
    // track 9 lies inside the loop too, but a stem takes nothing from tracks it does not name.
    EXPECT_EQ(loop.jobs[0].request.audioClipIds, (std::set<std::uint64_t> { bass }));
    EXPECT_TRUE(loop.jobs[0].request.midiClipIds.empty());
    EXPECT_FALSE(loop.jobs[0].request.masterOutputSafety) << "stems are written as mixed";
}

} // namespace
