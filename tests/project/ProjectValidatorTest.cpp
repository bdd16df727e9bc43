/*
 * Checks which findings ProjectValidator returns for a project, with their severity and order. The
 * helpers build a small project that validates without findings and swap broken parts into it;
 * every table case applies one such change and lists the findings it expects. The table calls
 * validate without a package folder, so the missing-asset warning is left to the separate tests at
 * the end, which work with a temporary folder. Whole vectors are compared, so an extra or
 * reordered finding fails a test just as a missing one does.
 */
#include "project/ProjectValidator.h"
#include "tests/project/ProjectTestModels.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::activeInsert;
using nolk::project::test::audioTrack;
using nolk::project::test::chainOf;
using nolk::project::test::emptyGroup;

namespace
{
ValidationIssue error(std::string message) { return { std::move(message), ValidationSeverity::error }; }
ValidationIssue warning(std::string message) { return { std::move(message), ValidationSeverity::warning }; }

// These messages are written out in full, so rewording one in the validator means rewording it
// here too. Findings used by several cases get a name; the rest are spelled out in their case.
const auto tempoFinding = error("Project tempo must be between 20 and 320 BPM.");
const auto insertLimitFinding = error("Project must not use more than 32 active insert effects.");
const auto trackIdZero = error("Audio Track id must not be zero.");
const auto trackIdRepeated = error("Audio Track id must be unique.");
const auto padIdEmpty = error("Pad Track id must not be empty.");
const auto padIdRepeated = error("Pad Track id must be globally unique.");
// Cases try 0 and 17, one step outside the range on either side. Slot 16 is in range, but in the
// first pad of a group it clashes with the last pad, which already holds it.
const auto slotOutOfRange = error("Pad Track slot index must be 1 through 16.");
const auto slotRepeated = error("Pad Track slot index must be unique inside its Group.");
const auto assetIdEmpty = error("Audio sample source asset id must not be empty.");
// The prefix is case-sensitive and something has to follow it: "assets/xy" with 9 characters
// passes, while "assets/x" with 8 is refused. Two dots in a row are refused wherever they stand,
// even in "a..wav", which would not leave the folder, and so is a backslash.
const auto assetPathRefused = error("Audio sample source asset path must be package-relative under assets/.");
const auto assetMissing = warning("Referenced audio sample asset is missing from the project package.");
const auto negativeMetadata = error("Audio sample metadata must not contain negative values.");
const auto invalidPlayback = error("Audio sample playback settings are invalid.");

// Only the 13.0 departs from zero and false, so it is what the mix check must refuse. The master,
// a track and a group are all tried with this same state.
const MixerChannelState tooLoud { 13.0, 0.0, 0.0, 0.0, false, false };

// Tempo and master mix go in through the constructor, so cases that vary them replace the whole
// project. That assignment has to come first in a case, because it discards earlier changes.
ProjectModel projectWith(Tempo tempo, MixerChannelState master = {}, InsertEffectChain sendA = {}, InsertEffectChain masterChain = {})
{
    ProjectModel project(ProjectId("project-1"), "SONG", tempo, ProjectFormatVersion { 0, 14 }, PlaybackTarget::defaultTarget(),
                         master, std::move(sendA), {}, std::move(masterChain), {}, {});
    // Cases address these groups by index, so groups()[0] is group 1 and groups()[1] is group 2.
    // Their pads already have ids made from group and slot, which is what lets a case provoke a
    // clash by reusing one of them.
    project.addGroup(emptyGroup(1));
    project.addGroup(emptyGroup(2));
    return project;
}

// Starts from a usable active insert and spoils one parameter with 1.5. The id stays under the
// caller's control, so a chain can be invalid and have repeated ids at once.
InsertEffectState invalidInsert(std::string id)
{
    auto insert = activeInsert(std::move(id));
    insert.params[0] = 1.5f;
    return insert;
}

// A pad at `slot` of group 1 built with the reader's constructor, which checks nothing.
PadTrackModel padWith(PadTrackId id, std::uint16_t slot, PadSource source = {}, PadTrackMixState mix = {},
                      InsertEffectChain chain = {})
{
    return PadTrackModel(std::move(id), PadSlotIndex { slot }, PadTrackMetadata { "PAD", PadNameMode::automatic },
                         std::move(source), mix, std::move(chain), {}, {});
}

// Everything but the path is acceptable: the asset id is filled in and no metadata value is
// negative. A case therefore sees findings only for its path or for the fields it spoils
// afterwards.
AudioSampleSource sampleAt(std::string path)
{
    AudioSampleSource sample;
    sample.asset = AudioAssetReference { "asset-1", std::move(path), "KICK", "wav", "" };
    sample.metadata = AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
    return sample;
}

// Overwrites the pad in place, so the group keeps its number of pads and the other pads keep their
// ids and slots.
void replaceFirstPad(ProjectModel& project, PadTrackModel pad)
{
    project.groups()[0].padTracks()[0] = std::move(pad);
}

void replaceFirstPadSample(ProjectModel& project, AudioSampleSource sample)
{
    // The new pad keeps the id and slot of the one it replaces, so neither uniqueness rule can add
    // a finding of its own.
    replaceFirstPad(project, padWith(PadTrackId(GroupId { 1 }, 1), 1, PadSource::audioSampleSource(std::move(sample))));
}

// A project holding `count` active inserts, spread over the pads of its first group.
ProjectModel projectWithActiveInserts(int count)
{
    auto project = projectWith(120.0);
    auto& pads = project.groups()[0].padTracks();

    for (int n = 0; n < count; ++n)
    {
        // The remainder wraps around the 16 pads. With count 33, the values n = 0 to 31 put two
        // inserts on each pad and n = 32 returns to pad 0 as its third, so the limit is shown to
        // apply to the project and not to a single chain.
        auto& pad = pads[static_cast<std::size_t>(n % 16)];
        auto chain = pad.insertChain();
        // Numbering the ids keeps them distinct within a chain; otherwise the repeated-id finding
        // would join the limit finding. The chain is edited as a copy, so it takes effect only
        // once it is set back on the pad.
        chain.effects.push_back(activeInsert("fx-" + std::to_string(n)));
        pad.setInsertChain(std::move(chain));
    }

    return project;
}

// One row of the table: a change to the starting project and the findings that must follow, in
// order. An empty list means the changed project is valid.
struct ValidatorCase
{
    std::string name;
    // May edit the project it is given or assign a completely new one over it.
    std::function<void(ProjectModel&)> change;
    std::vector<ValidationIssue> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidatorCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ValidatorCase& c, std::ostream* out) { *out << c.name; }

class ProjectValidatorTest : public testing::TestWithParam<ValidatorCase> {};

TEST_P(ProjectValidatorTest, ReportsEachFindingInRuleOrder)
{
    // Built anew for every case, so changes cannot leak from one row into the next.
    auto project = projectWith(120.0);
    GetParam().change(project);
    // No package folder is passed, so "sampleWithinAssets" can expect no findings although its
    // file does not exist.
    EXPECT_EQ(ProjectValidator().validate(ProjectDocument(project)), GetParam().expected);
}

// The name of a row becomes part of the test name, so it must be unique and use only letters,
// digits and underscores. Both tempo limits are inclusive: 20 and 320 pass, 19.999 and 320.001 do
// not. NaN has its own row because it compares false with both limits, so a check for "below 20 or
// above 320" would let it through. Repeated insert ids give one finding for each repeat, so three
// equal ids give two.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ProjectValidatorTest,
    testing::Values(
        ValidatorCase { "valid", [] (auto&) {}, {} },
        ValidatorCase { "tempoLowest", [] (auto& p) { p = projectWith(20.0); }, {} },
        ValidatorCase { "tempoHighest", [] (auto& p) { p = projectWith(320.0); }, {} },
        ValidatorCase { "tempoBelow", [] (auto& p) { p = projectWith(19.999); }, { tempoFinding } },
        ValidatorCase { "tempoAbove", [] (auto& p) { p = projectWith(320.001); }, { tempoFinding } },
        ValidatorCase { "tempoNotANumber", [] (auto& p) { p = projectWith(std::numeric_limits<double>::quiet_NaN()); }, { tempoFinding } },
        ValidatorCase { "emptyIdAndName",
                        [] (auto& p) {
                            p.setId(ProjectId(""));
                            p.setName("");
                        },
                        { error("Project id must not be empty."), error("Project name must not be empty.") } },
        ValidatorCase { "masterMix", [] (auto& p) { p = projectWith(120.0, tooLoud); },
                        { error("Master mix state is outside safe bounds.") } },
        ValidatorCase { "thirtyTwoActiveInserts", [] (auto& p) { p = projectWithActiveInserts(32); }, {} },
        ValidatorCase { "thirtyThreeActiveInserts", [] (auto& p) { p = projectWithActiveInserts(33); }, { insertLimitFinding } },
        ValidatorCase { "bypassedInsertsDoNotCount",
                        [] (auto& p) {
                            p = projectWithActiveInserts(32);
                            auto chain = chainOf({ "fx-off-1", "fx-off-2" });
                            // Both must be bypassed: 32 active plus 2 bypassed inserts still count
                            // as 32, whereas one left active would make 33 and bring the limit
                            // finding.
                            chain.effects[0].bypassed = chain.effects[1].bypassed = true;
                            p.setMasterInsertChain(chain);
                        },
                        {} },
        ValidatorCase { "chainRulesBeforeTheInsertLimit",
                        [] (auto& p) {
                            p = projectWithActiveInserts(32);
                            // The two added inserts are active, so the total is 34. The expected
                            // order shows that the repeated id in Send A is reported before the
                            // project-wide count.
                            p.setSendAInsertChain(chainOf({ "fx-a", "fx-a" }));
                        },
                        { error("Send A insert ids must be unique."), insertLimitFinding } },
        ValidatorCase { "invalidChainHidesRepeatedIds",
                        [] (auto& p) { p = projectWith(120.0, {}, InsertEffectChain { { invalidInsert("fx-1"), activeInsert("fx-1") } }); },
                        { error("Send A insert chain contains an invalid effect.") } },
        ValidatorCase { "threeInsertsWithOneId", [] (auto& p) { p.setMasterInsertChain(chainOf({ "fx-1", "fx-1", "fx-1" })); },
                        { error("Master insert ids must be unique."), error("Master insert ids must be unique.") } },
        ValidatorCase { "sameIdInTwoChains",
                        [] (auto& p) {
                            // Insert ids need to be unique only inside their own chain, so the
                            // master and Send B may share one.
                            p.setMasterInsertChain(chainOf({ "fx-1" }));
                            p.setSendBInsertChain(chainOf({ "fx-1" }));
                        },
                        {} },
        ValidatorCase { "twoTracksWithIdZero",
                        [] (auto& p) {
                            // Zero is reported for both tracks, and the second one is also a
                            // repeat of the first. An invalid id is thus still remembered for the
                            // uniqueness check.
                            p.addAudioTrack(audioTrack(0));
                            p.addAudioTrack(audioTrack(0));
                        },
                        { trackIdZero, trackIdZero, trackIdRepeated } },
        ValidatorCase { "repeatedTrackId",
                        [] (auto& p) {
                            // The equal ids are kept apart by track 6, so comparing only
                            // neighbouring tracks would miss the repeat.
                            p.addAudioTrack(audioTrack(5));
                            p.addAudioTrack(audioTrack(6));
                            p.addAudioTrack(audioTrack(5));
                        },
                        { trackIdRepeated } },
        ValidatorCase { "trackNameMixAndChain",
                        [] (auto& p) {
                            // Two invalid effects in one chain give a single finding, and their
                            // shared id is not reported, because the uniqueness check is skipped
                            // once a chain is invalid.
                            p.addAudioTrack(AudioTrackModel(4, "", tooLoud, InsertEffectChain { { invalidInsert("fx-1"), invalidInsert("fx-1") } },
                                                            {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, std::nullopt, {}));
                        },
                        { error("Audio Track name must not be empty."), error("Audio Track mix state is outside safe bounds."),
                          error("Audio Track insert chain contains an invalid effect.") } },
        ValidatorCase { "groupMixAndChain",
                        [] (auto& p) {
                            // The replacement group has an empty pad list, so the two findings can
                            // only come from the group's own mix and chain.
                            p.groups()[1] = GroupModel(GroupId { 2 }, 2, "B", {}, tooLoud, chainOf({ "fx-1", "fx-1" }), {});
                        },
                        { error("Group mix state is outside safe bounds."), error("Group insert ids must be unique.") } },
        ValidatorCase { "samePadIdInTwoGroups",
                        [] (auto& p) { p.groups()[1].padTracks()[4] = padWith(PadTrackId(GroupId { 1 }, 1), 5); },
                        { padIdRepeated } },
        ValidatorCase { "twoEmptyPadIds",
                        [] (auto& p) {
                            // The pads sit in different groups, so both may use slot 1. As with
                            // track id zero, each empty id is reported and the second also counts
                            // as a repeat.
                            replaceFirstPad(p, padWith(PadTrackId(""), 1));
                            p.groups()[1].padTracks()[0] = padWith(PadTrackId(""), 1);
                        },
                        { padIdEmpty, padIdEmpty, padIdRepeated } },
        ValidatorCase { "slotZero", [] (auto& p) { replaceFirstPad(p, padWith(PadTrackId(GroupId { 1 }, 1), 0)); }, { slotOutOfRange } },
        ValidatorCase { "slotSeventeen", [] (auto& p) { replaceFirstPad(p, padWith(PadTrackId(GroupId { 1 }, 1), 17)); },
                        { slotOutOfRange } },
        ValidatorCase { "slotTwiceInOneGroup", [] (auto& p) { replaceFirstPad(p, padWith(PadTrackId(GroupId { 1 }, 1), 16)); },
                        { slotRepeated } },
        ValidatorCase { "padMixAndChain",
                        [] (auto& p) {
                            PadTrackMixState offRoute;
                            // The cast writes a raw route value that the pad mix check must
                            // refuse. The rest of the mix keeps its defaults, so the route alone
                            // causes that finding.
                            offRoute.outputRoute = static_cast<PadTrackOutputRoute>(1);
                            replaceFirstPad(p, padWith(PadTrackId(GroupId { 1 }, 1), 1, {}, offRoute, chainOf({ "fx-1", "fx-1" })));
                        },
                        { error("Pad Track mix state is outside safe bounds."), error("Pad Track insert ids must be unique.") } },
        ValidatorCase { "sampleWithinAssets", [] (auto& p) { replaceFirstPadSample(p, sampleAt("assets/xy")); }, {} },
        ValidatorCase { "sampleWithoutAssetId",
                        [] (auto& p) {
                            auto sample = sampleAt("assets/a.wav");
                            sample.asset.assetId.clear();
                            replaceFirstPadSample(p, sample);
                        },
                        { assetIdEmpty } },
        ValidatorCase { "pathTooShort", [] (auto& p) { replaceFirstPadSample(p, sampleAt("assets/x")); }, { assetPathRefused } },
        ValidatorCase { "pathCapitalised", [] (auto& p) { replaceFirstPadSample(p, sampleAt("Assets/a.wav")); }, { assetPathRefused } },
        ValidatorCase { "pathWithTwoDots", [] (auto& p) { replaceFirstPadSample(p, sampleAt("assets/a..wav")); }, { assetPathRefused } },
        ValidatorCase { "pathLeavingAssets", [] (auto& p) { replaceFirstPadSample(p, sampleAt("assets/../manifest.json")); },
                        { assetPathRefused } },
        ValidatorCase { "pathWithBackslash", [] (auto& p) { replaceFirstPadSample(p, sampleAt("assets/sub\\a.wav")); },
                        { assetPathRefused } },
        ValidatorCase { "absolutePath", [] (auto& p) { replaceFirstPadSample(p, sampleAt("/etc/assets/a.wav")); }, { assetPathRefused } },
        ValidatorCase { "negativeMetadata",
                        [] (auto& p) {
                            auto sample = sampleAt("assets/a.wav");
                            sample.metadata.lengthInSamples = -1;
                            replaceFirstPadSample(p, sample);
                        },
                        { negativeMetadata } },
        ValidatorCase { "invalidPlaybackAndEveryOtherSampleRule",
                        [] (auto& p) {
                            // Breaks the four sample rules together. Unlike the chain checks, one
                            // failed rule here does not hide the next, so four findings are
                            // expected in this order.
                            auto sample = sampleAt("assets/x");
                            sample.asset.assetId.clear();
                            sample.metadata.sampleRate = -44100.0;
                            sample.playback.muteGroup = 33;
                            replaceFirstPadSample(p, sample);
                        },
                        { assetIdEmpty, assetPathRefused, negativeMetadata, invalidPlayback } },
        ValidatorCase { "rulesRunInScopeOrder",
                        [] (auto& p) {
                            p = projectWith(5.0);
                            // The pad keeps its own id, the one for slot 4, and only its slot
                            // becomes 0, so no id clash is added.
                            p.groups()[0].padTracks()[3] = padWith(PadTrackId(GroupId { 1 }, 4), 0);
                            // Rebuilds the group to give it a bad mix and passes the current pads
                            // along, so the pad broken just before stays in place.
                            p.groups()[0] = GroupModel(GroupId { 1 }, 1, "A", p.groups()[0].padTracks(), tooLoud, {}, {});
                            // Added last but reported before the group and pad findings, so the
                            // order follows the validator's rules and not the order of the edits.
                            p.addAudioTrack(audioTrack(0));
                        },
                        { tempoFinding, trackIdZero, error("Group mix state is outside safe bounds."), slotOutOfRange } }),
    [] (const auto& info) { return info.param.name; });

// The plain tests share the suite name but not the fixture. They do not clash with the table,
// whose tests run under the prefix "Cases/".
TEST(ProjectValidatorTest, DefaultProjectsAreValid)
{
    EXPECT_TRUE(ProjectValidator().validate(ProjectDocument(createDefaultDesktopProject())).empty());
    EXPECT_TRUE(ProjectValidator().validate(ProjectDocument(createDefaultMobileProject())).empty());
}

TEST(ProjectValidatorTest, PadsWithoutASampleSourceGetNoSampleFindings)
{
    // Broken sample content carried under another kind is not the pad's sample.
    auto broken = sampleAt("Assets/x");
    broken.asset.assetId.clear();
    broken.metadata.sampleRate = -1.0;
    broken.playback.muteGroup = 99;

    auto pluginSource = PadSource::instrumentPluginSource(ExternalPluginInsertState {});
    // Assigned after the factory call, so the source keeps its plugin kind and merely carries the
    // sample along.
    pluginSource.audioSample = broken;
    auto midiSource = PadSource::midiInstrumentSource(MidiInstrumentSource {});
    midiSource.audioSample = broken;

    // The empty folder matters: with it, a lookup of the carried sample would add the
    // missing-asset warning, so the test covers that check as well.
    const nolk::test::TemporaryFolder package;
    auto project = projectWith(120.0);
    replaceFirstPad(project, padWith(PadTrackId(GroupId { 1 }, 1), 1, pluginSource));
    project.groups()[0].padTracks()[1] = padWith(PadTrackId(GroupId { 1 }, 2), 2, midiSource);
    project.groups()[0].padTracks()[2] = padWith(PadTrackId(GroupId { 1 }, 3), 3, PadSource::empty());

    EXPECT_TRUE(ProjectValidator().validate(ProjectDocument(project), package.folder()).empty());
}

TEST(ProjectValidatorTest, MissingAssetIsAWarningOnlyWhenAPackageFolderIsGiven)
{
    const nolk::test::TemporaryFolder package;
    auto project = projectWith(120.0);
    replaceFirstPadSample(project, sampleAt("assets/kick.wav"));
    const ProjectDocument document(project);
    const ProjectValidator validator;

    EXPECT_TRUE(validator.validate(document).empty());
    // A default-constructed File counts as no folder at all and must not turn into a warning.
    EXPECT_TRUE(validator.validate(document, juce::File()).empty());
    EXPECT_EQ(validator.validate(document, package.folder()), std::vector<ValidationIssue> { assetMissing });

    // A folder of that name is not the file.
    ASSERT_TRUE(package.file("assets/kick.wav").createDirectory().wasOk());
    EXPECT_EQ(validator.validate(document, package.folder()), std::vector<ValidationIssue> { assetMissing });

    // The directory has to go first, because a file cannot be written under a name that a
    // directory holds. Its parent "assets" stays and receives the file.
    ASSERT_TRUE(package.file("assets/kick.wav").deleteRecursively());
    ASSERT_TRUE(package.file("assets/kick.wav").replaceWithText("RIFF"));
    EXPECT_TRUE(validator.validate(document, package.folder()).empty());
}

TEST(ProjectValidatorTest, RefusedPathIsNeverLookedUp)
{
    // The file exists outside assets/, yet the path is refused and no warning joins it.
    const nolk::test::TemporaryFolder package;
    ASSERT_TRUE(package.file("kick.wav").replaceWithText("RIFF"));

    auto project = projectWith(120.0);
    // The path begins with "assets/" but leads back to the package root, where the file was just
    // written. It is refused for its form, whatever lies on disk.
    replaceFirstPadSample(project, sampleAt("assets/../kick.wav"));

    EXPECT_EQ(ProjectValidator().validate(ProjectDocument(project), package.folder()), std::vector<ValidationIssue> { assetPathRefused });
}

} // namespace
