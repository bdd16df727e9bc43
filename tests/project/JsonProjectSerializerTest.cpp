/*
 * Checks the project document as a whole: what is written at the top level, which texts are
 * refused and with what message, and what reading repairs. Most tests build a model or a small
 * JSON text, pass it through the serializer and compare the model or the parsed JSON that comes
 * out. Reading does more than parse: it fills a project up to four groups and bypasses active
 * inserts past a limit of 32. Writing a model and reading it back can therefore change it, and the
 * round-trip tests use projects whose written text stays the same.
 */
#include "project/JsonProjectSerializer.h"
#include "project/ProjectLoadRepairs.h"
#include "tests/project/JsonTestSupport.h"
#include "tests/project/ProjectTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::activeInsert;
using nolk::project::test::audioTrack;
using nolk::project::test::bareProject;
using nolk::project::test::chainOf;
using nolk::project::test::documentWith;
using nolk::project::test::emptyGroup;
using nolk::project::test::sendALevelMapping;
using nolk::project::test::everyKindProject;
using nolk::project::test::hasKey;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;
using nolk::project::test::readDocument;
using nolk::project::test::writeDocument;

namespace
{
// The message deserialize throws, or nothing when it accepts the text.
std::optional<std::string> readError(const std::string& text)
{
    try
    {
        // The model is thrown away; a case that also needs its values reads the text a second
        // time.
        JsonProjectSerializer().deserialize(text);
        return std::nullopt;
    }
    catch (const std::runtime_error& error)
    {
        // Only this exception type counts as a refusal. Any other leaves the function and fails
        // the test that called it.
        return std::string(error.what());
    }
}

// ---- writing the top level

TEST(JsonProjectSerializerWriteTest, WritesEveryTopLevelKeyInOrderOnOneLine)
{
    auto project = bareProject();
    project.addGroup(emptyGroup(1));
    project.addAudioTrack(audioTrack(4));
    project.setMidiMappings({ sendALevelMapping() });
    // Has line breaks between its keys and an escaped one inside a value: the first kind must
    // vanish from the one-line document, the second must survive in `note`.
    project.setSequencerStateJson("{\n  \"patterns\": [1, 2],\n  \"note\": \"a\\nb\"\n}");
    // A real line feed in the name, which has to be escaped in the text and come back unchanged
    // when parsed.
    project.setName("TWO\nLINES");

    const auto text = writeDocument(project);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    const auto root = parseJsonValue(text);
    // Order counts here, so a new key at the top level has to be added at its place in this list.
    EXPECT_EQ(keysOf(root), (std::vector<std::string> { "formatMajor", "formatMinor", "projectId", "projectName", "tempo",
                                                        "activePlaybackTarget", "masterMix", "sendAInsertChain",
                                                        "sendBInsertChain", "masterInsertChain", "midiMappings",
                                                        "SequencerState", "audioTracks", "groups" }));
    // The casts below would accept a fraction or a text as well, so the integer type is checked on
    // its own.
    EXPECT_TRUE(root["formatMajor"].isInt());
    EXPECT_EQ(static_cast<int>(root["formatMajor"]), 0);
    EXPECT_EQ(static_cast<int>(root["formatMinor"]), 14);
    EXPECT_EQ(root["projectName"].toString(), "TWO\nLINES");
    EXPECT_TRUE(root["SequencerState"].isObject());
    EXPECT_EQ(root["SequencerState"]["note"].toString(), "a\nb");
}

TEST(JsonProjectSerializerWriteTest, LeavesOutMappingsAndNonObjectSequencerStateButAlwaysWritesTracks)
{
    // Nothing, an array, a number, plain words and a cut-off object: none is a JSON object, so the
    // key is left out instead of being written empty or as null.
    for (const std::string sequencerText : { "", "[]", "42", "not json", "{\"open\": " })
    {
        auto project = bareProject();
        project.addGroup(emptyGroup(1));
        project.setSequencerStateJson(sequencerText);

        const auto root = parseJsonValue(writeDocument(project));
        EXPECT_FALSE(hasKey(root, "SequencerState")) << sequencerText;
        EXPECT_FALSE(hasKey(root, "midiMappings")) << sequencerText;
        // Unlike the two keys above, `audioTracks` is written as an empty array when there are no
        // tracks.
        ASSERT_TRUE(root["audioTracks"].isArray()) << sequencerText;
        EXPECT_EQ(root["audioTracks"].size(), 0);
    }
}

TEST(JsonProjectSerializerWriteTest, TempoAlwaysCarriesAFraction)
{
    auto project = bareProject();
    project.addGroup(emptyGroup(1));

    // The comma belongs to the searched text: it marks the end of the number, so 120.05 or a
    // longer run of digits would not match.
    EXPECT_NE(writeDocument(project).find("\"tempo\": 120.0,"), std::string::npos);

    // 98.125 has an exact binary form, so its shortest text is also its exact value and no
    // rounding can blur the check.
    ASSERT_TRUE(project.setTempo(98.125));
    EXPECT_NE(writeDocument(project).find("\"tempo\": 98.125,"), std::string::npos);
}

// ---- errors and versions

struct ReadCase
{
    std::string name;
    std::string text;
    // The exact message expected, or nothing when the text must be accepted.
    std::optional<std::string> error;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class JsonProjectSerializerVersionTest : public testing::TestWithParam<ReadCase> {};

TEST_P(JsonProjectSerializerVersionTest, RefusesOnlyWhatCannotBeRead)
{
    EXPECT_EQ(readError(GetParam().text), GetParam().error);

    if (! GetParam().error)
    {
        // Accepted documents take the current version whatever they stated: one marked 0.3 and one
        // marked -1.99 both come back as 0.14.
        EXPECT_EQ(readDocument(GetParam().text).formatVersion(), (ProjectFormatVersion { 0, 14 }));
    }
}

const std::string invalidJson = "Invalid Nolk Studio project JSON.";
const std::string unsupportedVersion = "Unsupported Nolk Studio project format version.";
const std::string noGroups = "Nolk Studio project JSON has no groups.";

// The version is judged before the groups, so a newer one is reported even for a document without
// groups. Major is compared first: -1 lies below the current 0, and the minor 99 beside it no
// longer matters. A minor of 15.0 is not an integer and is passed over, where 15 is refused. Of a
// `groups` array only the objects count, so one holding a number, a text, null and an array is as
// good as empty. The last case, 2^63 - 1, is the largest signed 64-bit value and still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    JsonProjectSerializerVersionTest,
    testing::Values(ReadCase { "emptyText", "", invalidJson },
                    ReadCase { "arrayRoot", "[]", invalidJson },
                    ReadCase { "numberRoot", "42", invalidJson },
                    ReadCase { "truncated", R"({"groups": [{"id": 1})", invalidJson },
                    ReadCase { "newerMajor", R"({"formatMajor": 1})", unsupportedVersion },
                    ReadCase { "newerMinor", R"({"formatMinor": 15})", unsupportedVersion },
                    ReadCase { "newerMinorWithGroups", documentWith(R"("formatMajor": 0, "formatMinor": 15)"), unsupportedVersion },
                    ReadCase { "currentMinor", documentWith(R"("formatMinor": 14)"), std::nullopt },
                    ReadCase { "olderMinor", documentWith(R"("formatMajor": 0, "formatMinor": 3)"), std::nullopt },
                    ReadCase { "minorWithFractionIsNotAnInteger", documentWith(R"("formatMinor": 15.0)"), std::nullopt },
                    ReadCase { "negativeMajorAnyMinor", documentWith(R"("formatMajor": -1, "formatMinor": 99)"), std::nullopt },
                    ReadCase { "noVersionKeys", documentWith(""), std::nullopt },
                    ReadCase { "emptyObject", "{}", noGroups },
                    ReadCase { "groupsNotAnArray", R"({"groups": 5})", noGroups },
                    ReadCase { "groupsEmpty", R"({"groups": []})", noGroups },
                    ReadCase { "groupsWithoutObjects", R"({"groups": [5, "GROUP A", null, []]})", noGroups },
                    ReadCase { "versionCheckedBeforeGroups", R"({"formatMajor": 2, "groups": []})", unsupportedVersion },
                    // The parser would read this tempo as 100: nothing is loaded.
                    ReadCase { "tempoPast64Bits", documentWith(R"("tempo": 18446744073709551716)"), invalidJson },
                    ReadCase { "sequencerStateIdOf30Digits",
                               documentWith(R"("SequencerState": {"version": 2, "Arrangement": {"PadClips": [{"clipId": 123456789012345678901234567890}]}})"),
                               invalidJson },
                    ReadCase { "largest64BitTempoReads", documentWith(R"("tempo": 9223372036854775807)"), std::nullopt }),
    [] (const auto& info) { return info.param.name; });

// ---- playback target

struct TargetWriteCase
{
    std::string name;
    PlaybackTarget target;
    std::string expectedJson;
};

void PrintTo(const TargetWriteCase& c, std::ostream* out) { *out << c.name; }

class PlaybackTargetWriteTest : public testing::TestWithParam<TargetWriteCase> {};

TEST_P(PlaybackTargetWriteTest, WritesKindAndNumber)
{
    auto project = bareProject();
    project.addGroup(emptyGroup(1));
    project.setActivePlaybackTarget(GetParam().target);

    // Only the target is taken out and printed on one line, so a case has to state the keys of the
    // target and nothing else of the document.
    const auto written = parseJsonValue(writeDocument(project))["activePlaybackTarget"];
    EXPECT_EQ(writeSingleLineJson(written), GetParam().expectedJson);
}

// A sequence target without its number cannot say which sequence is meant and is written as
// pattern. Reading is not the mirror of this: a `sequence` without a number in the JSON gives the
// default target, not pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PlaybackTargetWriteTest,
    testing::Values(TargetWriteCase { "pattern", PlaybackTarget::pattern(), R"({"kind": "pattern"})" },
                    TargetWriteCase { "song", PlaybackTarget::song(), R"({"kind": "song"})" },
                    TargetWriteCase { "sequence", PlaybackTarget::sequence(*SequenceNumber::from(42)),
                                      R"({"kind": "sequence", "sequenceNumber": 42})" },
                    TargetWriteCase { "sequenceWithoutNumber", PlaybackTarget(PlaybackTargetKind::sequence, std::nullopt),
                                      R"({"kind": "pattern"})" }),
    [] (const auto& info) { return info.param.name; });

struct TargetReadCase
{
    std::string name;
    // Empty leaves the whole `activePlaybackTarget` key out of the document, which is how the
    // `missing` case is made.
    std::string targetJson;
    PlaybackTarget expected;
};

void PrintTo(const TargetReadCase& c, std::ostream* out) { *out << c.name; }

class PlaybackTargetReadTest : public testing::TestWithParam<TargetReadCase> {};

TEST_P(PlaybackTargetReadTest, ReadsKnownKindsAndFallsBackToSequenceOne)
{
    const auto keys = GetParam().targetJson.empty() ? std::string() : R"("activePlaybackTarget": )" + GetParam().targetJson;
    EXPECT_EQ(readDocument(documentWith(keys)).activePlaybackTarget(), GetParam().expected);
}

// The result for a target that is absent, is not an object, has an unknown kind or has a number
// outside the range.
const auto sequenceOne = PlaybackTarget::defaultTarget();

// Sequence numbers run up to 99: 99 is kept, while 0 and 100 fall back to the default instead of
// being clamped to the nearest valid number. The kind is compared with its case, so "Song" is
// unknown. A pattern ignores the number beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PlaybackTargetReadTest,
    testing::Values(TargetReadCase { "pattern", R"({"kind": "pattern", "sequenceNumber": 5})", PlaybackTarget::pattern() },
                    TargetReadCase { "song", R"({"kind": "song"})", PlaybackTarget::song() },
                    TargetReadCase { "sequence99", R"({"kind": "sequence", "sequenceNumber": 99})",
                                     PlaybackTarget::sequence(*SequenceNumber::from(99)) },
                    TargetReadCase { "sequenceWithoutNumber", R"({"kind": "sequence"})", sequenceOne },
                    TargetReadCase { "sequence100", R"({"kind": "sequence", "sequenceNumber": 100})", sequenceOne },
                    TargetReadCase { "sequence0", R"({"kind": "sequence", "sequenceNumber": 0})", sequenceOne },
                    TargetReadCase { "capitalisedKind", R"({"kind": "Song"})", sequenceOne },
                    TargetReadCase { "unknownKind", R"({"kind": "loop"})", sequenceOne },
                    TargetReadCase { "notAnObject", R"("song")", sequenceOne },
                    TargetReadCase { "missing", "", sequenceOne }),
    [] (const auto& info) { return info.param.name; });

// ---- project-level values

TEST(JsonProjectSerializerReadTest, ReadsTempoWithoutClampingAndDefaultsTheRest)
{
    // Reading takes a high tempo such as 500 as it stands, and only a value of another type, like
    // the text "140", gives the default 120.
    EXPECT_EQ(readDocument(documentWith(R"("tempo": 500)")).tempo(), 500.0);
    EXPECT_EQ(readDocument(documentWith(R"("tempo": 97.5)")).tempo(), 97.5);
    EXPECT_EQ(readDocument(documentWith(R"("tempo": "140")")).tempo(), 120.0);

    // Both keys are present with the wrong type, and each gives the same default a missing key
    // would.
    const auto defaults = readDocument(documentWith(R"("projectId": 7, "projectName": null)"));
    EXPECT_EQ(defaults.tempo(), 120.0);
    EXPECT_EQ(defaults.id().value(), "new-project");
    EXPECT_EQ(defaults.name(), "NEW PROJECT");
    EXPECT_TRUE(defaults.audioTracks().empty());
    EXPECT_TRUE(defaults.midiMappings().empty());
    EXPECT_TRUE(defaults.sequencerStateJson().empty());

    // An empty name is still a text and is kept, so it must not be mistaken for a missing one.
    // Unknown keys are skipped without an error.
    const auto named = readDocument(documentWith(R"("projectId": "p-9", "projectName": "", "unknownKey": [1])"));
    EXPECT_EQ(named.id().value(), "p-9");
    EXPECT_EQ(named.name(), "");
}

TEST(JsonProjectSerializerReadTest, KeepsOneMappingPerParameterAndPerSource)
{
    auto first = sendALevelMapping();
    // Same source as `first`, but pointed at another target, so the two clash by their source
    // alone.
    auto sameSource = sendALevelMapping();
    sameSource.parameter.targetKind = MidiMappedTargetKind::sendB;
    sameSource.parameter.targetLabel = "SEND B";

    auto project = bareProject();
    project.addGroup(emptyGroup(1));
    project.setMidiMappings({ first });

    // Written with two mappings on one source; reading keeps the later.
    auto root = parseJsonValue(writeDocument(project));
    // Points into `root` itself, so the `add` below changes the document that is read afterwards.
    auto* mappings = root["midiMappings"].getArray();
    ASSERT_NE(mappings, nullptr);
    // Each mapping is written by a project of its own and the two are joined in the JSON, so the
    // clash reaches the reader whatever `setMidiMappings` would do with it. No group is added here
    // because this document is only written, never read back.
    auto secondProject = bareProject();
    secondProject.setMidiMappings({ sameSource });
    mappings->add(parseJsonValue(writeDocument(secondProject))["midiMappings"][0]);

    const auto read = readDocument(writeSingleLineJson(root));
    ASSERT_EQ(read.midiMappings().size(), 1u);
    EXPECT_EQ(read.midiMappings()[0], sameSource);
}

// ---- sequencer state

TEST(JsonProjectSerializerReadTest, SequencerStateObjectComesBackAsMultiLineText)
{
    auto project = bareProject();
    project.addGroup(emptyGroup(1));
    project.setSequencerStateJson(R"({"patterns": [{"steps": [1, 0, 1]}], "swing": 0.5})");

    const auto read = readDocument(writeDocument(project));
    const auto& text = read.sequencerStateJson();
    // The model keeps the state as text laid out over several lines, so it differs from the text
    // that was set. Both sides are brought to one line before their content is compared.
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(writeSingleLineJson(parseJsonValue(text)), R"({"patterns": [{"steps": [1, 0, 1]}], "swing": 0.5})");

    EXPECT_TRUE(readDocument(documentWith(R"("SequencerState": [1, 2])")).sequencerStateJson().empty());
    // A text that itself contains an object is not unpacked: only a real object counts as
    // sequencer state.
    EXPECT_TRUE(readDocument(documentWith(R"("SequencerState": "{}")")).sequencerStateJson().empty());
}

// ---- group completion

TEST(GroupCompletionTest, OneGroupGainsGroupsBToDWithSixteenEmptyPads)
{
    const auto project = readDocument(R"({"groups": [{"id": 1, "groupIndex": 1, "name": "DRUMS"}]})");

    ASSERT_EQ(project.groups().size(), 4u);
    EXPECT_EQ(project.groups()[0].name(), "DRUMS");
    // Only the added groups get pads. A group that is present in the document without pads stays
    // without them.
    EXPECT_TRUE(project.groups()[0].padTracks().empty());

    // Id 1 and index 1 are taken, so the added groups use 2, 3 and 4 for both, and the letter
    // follows: 2 gives 'A' + 1, which is B.
    for (std::uint16_t n = 2; n <= 4; ++n)
    {
        const auto& group = project.groups()[n - 1];
        EXPECT_EQ(group.id().value, n);
        EXPECT_EQ(group.groupIndex(), n);
        EXPECT_EQ(group.name(), std::string("GROUP ") + static_cast<char>('A' + n - 1));
        EXPECT_EQ(group.mixState(), MixerChannelState {});
        EXPECT_TRUE(group.insertChain().effects.empty());
        EXPECT_FALSE(group.trackColour().custom);
        ASSERT_EQ(group.padTracks().size(), 16u);

        for (std::uint16_t padNumber = 1; padNumber <= 16; ++padNumber)
        {
            const auto& pad = group.padTracks()[padNumber - 1];
            // Pad ids are built from the group's id and the pad's number, both counted from 1, so
            // the last pad of group 4 is `pad-track-4-16`.
            EXPECT_EQ(pad.id().value(), "pad-track-" + std::to_string(n) + "-" + std::to_string(padNumber));
            EXPECT_EQ(pad.slotIndex(), padNumber);
            EXPECT_EQ(pad.name(), "EMPTY");
            EXPECT_EQ(pad.state(), PadSourceKind::empty);
        }
    }
}

TEST(GroupCompletionTest, FillersTakeTheSmallestUnusedIdAndIndex)
{
    // Ids and indexes are searched separately. Ids 2 and 5 are taken, so the added groups get 1
    // and 3; indexes 30 and 1 are taken, so they get 2 and 3. The name follows the index (GROUP B,
    // GROUP C) and the pad ids follow the group id (`pad-track-1-1`). Groups of the document keep
    // their places in front.
    const auto project = readDocument(R"({"groups": [{"id": 2, "groupIndex": 30}, {"id": 5, "groupIndex": 1}]})");

    ASSERT_EQ(project.groups().size(), 4u);
    EXPECT_EQ(project.groups()[2].id().value, 1);
    EXPECT_EQ(project.groups()[2].groupIndex(), 2);
    EXPECT_EQ(project.groups()[2].name(), "GROUP B");
    EXPECT_EQ(project.groups()[2].padTracks()[0].id().value(), "pad-track-1-1");
    EXPECT_EQ(project.groups()[3].id().value, 3);
    EXPECT_EQ(project.groups()[3].groupIndex(), 3);
    EXPECT_EQ(project.groups()[3].name(), "GROUP C");
}

TEST(GroupCompletionTest, FourOrMoreGroupsGainNone)
{
    EXPECT_EQ(readDocument(R"({"groups": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}]})").groups().size(), 5u);
    // An object without keys counts as a group, so four of them need no more.
    EXPECT_EQ(readDocument(R"({"groups": [{}, {}, {}, {}]})").groups().size(), 4u);
}

TEST(GroupCompletionTest, FillerNamesUseLettersThenDecimals)
{
    // 26 is the last number with a letter; from 27 on the number itself is written.
    EXPECT_EQ(fillerGroupName(1), "GROUP A");
    EXPECT_EQ(fillerGroupName(26), "GROUP Z");
    EXPECT_EQ(fillerGroupName(27), "GROUP 27");
    EXPECT_EQ(fillerGroupName(300), "GROUP 300");
}

// ---- the active-insert cap

// One chain per owner, in the order the cap visits them, with the number of inserts each
// holds. Inserts are named fx-<n> in that visiting order.
TEST(ActiveInsertCapTest, BypassesExactlyTheLastEightInVisitingOrder)
{
    // One counter for all chains, so the order of the calls to `chainOfSize` decides the names. It
    // has to match the visiting order: send A fx-1 to fx-3, send B to fx-6, master to fx-8, first
    // group to fx-21, second group to fx-34, audio track to fx-41.
    int next = 0;
    std::vector<std::string> alreadyBypassed;

    auto chainOfSize = [&next] (int count) {
        std::vector<std::string> ids;

        for (int i = 0; i < count; ++i)
            ids.push_back("fx-" + std::to_string(++next));

        return chainOf(ids);
    };

    auto project = bareProject();
    project.setSendAInsertChain(chainOfSize(3));

    auto sendB = chainOfSize(3);
    sendB.effects[1].bypassed = true; // already bypassed: neither counted nor changed
    alreadyBypassed.push_back(sendB.effects[1].id);
    project.setSendBInsertChain(sendB);
    project.setMasterInsertChain(chainOfSize(2));

    for (std::uint16_t groupId = 1; groupId <= 2; ++groupId)
    {
        auto group = emptyGroup(groupId, 3);
        // The group's own chain is numbered before its pads, since the cap visits it first: in
        // group 1 it holds fx-9 to fx-12 and the pads fx-13 to fx-21.
        group.setInsertChain(chainOfSize(4));

        for (auto& pad : group.padTracks())
            pad.setInsertChain(chainOfSize(3));

        project.addGroup(std::move(group));
    }

    // The pad's own lanes and a lane on an insert that is about to be bypassed both survive.
    auto& lastPad = project.groups()[1].padTracks()[2];
    // This is fx-34, the first insert past the limit, so the lane added for it below belongs to an
    // insert that reading will bypass.
    const auto lastPadInsert = lastPad.insertChain().effects.back().id;
    // Set through the project's own pad, because the local group was moved into the project above.
    ASSERT_TRUE(lastPad.setAutomationLane(AutomationLane { "pad.pitch", AutomationCurve::linear, true, { { 0.0, 3.0 } } }));
    ASSERT_TRUE(lastPad.setAutomationLane(
        AutomationLane { "insert:" + lastPadInsert + ":param:0", AutomationCurve::linear, true, { { 1.0, 0.5 } } }));

    project.addAudioTrack(audioTrack(1, chainOfSize(7)));
    // 41 inserts without fx-5, the one bypassed in send B. Were it counted, the cap would start
    // one insert earlier, at fx-33.
    ASSERT_EQ(activeInsertEffectCount(project), 40);

    const auto read = readDocument(writeDocument(project));
    EXPECT_EQ(activeInsertEffectCount(read), 32);

    std::vector<std::string> bypassed;
    auto collect = [&bypassed] (const InsertEffectChain& chain) {
        for (const auto& insert : chain.effects)
            if (insert.bypassed)
                bypassed.push_back(insert.id);
    };

    // Chains are collected in the visiting order, so the comparison at the end checks the order as
    // well as the names.
    collect(read.sendAInsertChain());
    collect(read.sendBInsertChain());
    collect(read.masterInsertChain());

    for (const auto& group : read.groups())
    {
        collect(group.insertChain());

        for (const auto& pad : group.padTracks())
            collect(pad.insertChain());
    }

    for (const auto& track : read.audioTracks())
        collect(track.insertChain());

    // 41 inserts, one bypassed from the start; fx-34 to fx-41 are the eight past the limit.
    std::vector<std::string> expected = alreadyBypassed;

    for (int n = 34; n <= 41; ++n)
        expected.push_back("fx-" + std::to_string(n));

    // Expected is fx-5 and then fx-34 to fx-41: fx-1 to fx-33 without fx-5 are exactly the 32 that
    // stay active.
    EXPECT_EQ(bypassed, expected);

    const auto& readPad = read.groups()[1].padTracks()[2];
    EXPECT_NE(readPad.automationState().laneForParameter("pad.pitch"), nullptr);
    // Bypassing switches an insert off but does not remove it, so the automation aimed at its
    // parameters has to stay.
    EXPECT_NE(readPad.automationState().laneForParameter("insert:" + lastPadInsert + ":param:0"), nullptr);
}

TEST(ActiveInsertCapTest, ThirtyTwoActiveInsertsStayActive)
{
    auto project = bareProject();
    auto group = emptyGroup(1, 2);
    // 8 here, 12 on the master and 12 on the audio track make 32, the limit itself. One more would
    // be bypassed, so this catches a cap that starts too early.
    group.padTracks()[0].setInsertChain(chainOf({ "a", "b", "c", "d", "e", "f", "g", "h" }));
    project.addGroup(std::move(group));
    project.setMasterInsertChain(chainOf({ "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12" }));
    project.addAudioTrack(audioTrack(9, chainOf({ "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12" })));
    ASSERT_EQ(activeInsertEffectCount(project), 32);

    EXPECT_EQ(activeInsertEffectCount(readDocument(writeDocument(project))), 32);
}

// ---- round trip

// Serialise, read back and serialise again: the two texts hold the same JSON.
void expectStableRoundTrip(const ProjectModel& project)
{
    const auto first = writeDocument(project);
    const auto second = writeDocument(readDocument(first));
    // Compared first in a normalised form, so that a failure here means the content changed, while
    // a failure of the next line alone means only the layout did.
    EXPECT_EQ(writeSingleLineJson(parseJsonValue(second)), writeSingleLineJson(parseJsonValue(first)));
    EXPECT_EQ(second, first);
}

TEST(JsonProjectRoundTripTest, DefaultDesktopProjectReadsBackTheSame)
{
    const auto project = createDefaultDesktopProject();
    expectStableRoundTrip(project);

    const auto read = readDocument(writeDocument(project));
    EXPECT_EQ(read.id(), project.id());
    // Already more than four groups, so reading adds none and the text can stay the same.
    EXPECT_EQ(read.groups().size(), 8u);
    EXPECT_EQ(read.activePlaybackTarget(), PlaybackTarget::defaultTarget());
}

TEST(JsonProjectRoundTripTest, EveryKindOfContentReadsBackTheSame)
{
    const auto project = everyKindProject();
    // These three make sure the project has automation at all. Without lanes, the comparisons
    // below would find two empty states equal and prove nothing.
    ASSERT_EQ(project.groups()[0].automationState().lanes.size(), 1u);
    ASSERT_EQ(project.groups()[0].padTracks()[0].automationState().lanes.size(), 2u);
    ASSERT_EQ(project.audioTracks()[0].automationState().lanes.size(), 1u);
    expectStableRoundTrip(project);

    const auto read = readDocument(writeDocument(project));
    EXPECT_EQ(read.name(), "EVERY KIND");
    EXPECT_EQ(read.tempo(), project.tempo());
    EXPECT_EQ(read.activePlaybackTarget(), PlaybackTarget::song());
    EXPECT_EQ(read.masterMixState(), project.masterMixState());
    EXPECT_EQ(read.sendAInsertChain(), project.sendAInsertChain());
    EXPECT_EQ(read.midiMappings(), project.midiMappings());

    const auto& pads = read.groups()[0].padTracks();
    const auto& originalPads = project.groups()[0].padTracks();

    // Goes by the pads of the original, and each is compared part by part with its index in the
    // message, so a failure shows which pad and which part changed.
    for (std::size_t i = 0; i < originalPads.size(); ++i)
    {
        // The empty plug-in slot holds its empty state only until it is read back.
        if (i != 2)
        {
            EXPECT_EQ(pads[i].source(), originalPads[i].source()) << i;
        }

        EXPECT_EQ(pads[i].metadata(), originalPads[i].metadata()) << i;
        EXPECT_EQ(pads[i].mixState(), originalPads[i].mixState()) << i;
        EXPECT_EQ(pads[i].trackColour(), originalPads[i].trackColour()) << i;
        EXPECT_EQ(pads[i].automationState(), originalPads[i].automationState()) << i;
    }

    // The third pad keeps its kind but loses the empty plug-in state, so code that finds
    // `instrumentPlugin` here must still check the source for null.
    EXPECT_EQ(pads[2].state(), PadSourceKind::instrumentPlugin);
    EXPECT_EQ(pads[2].instrumentPluginSource(), nullptr);
    EXPECT_EQ(read.groups()[0].automationState(), project.groups()[0].automationState());
    EXPECT_EQ(read.groups()[0].trackColour(), project.groups()[0].trackColour());

    const auto& track = read.audioTracks()[0];
    // 2^64 - 1, the largest unsigned 64-bit value. It fits neither a signed 64-bit integer nor,
    // exactly, a double, so an id that passed through either would come back changed.
    EXPECT_EQ(track.id(), 18446744073709551615ull);
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(track.instrumentPluginSource(), nullptr);
    EXPECT_EQ(*track.instrumentPluginSource(), *project.audioTracks()[0].instrumentPluginSource());
    EXPECT_EQ(track.instrumentMidiInputSourceId(), "midi-in-1");
    EXPECT_EQ(track.automationState(), project.audioTracks()[0].automationState());
    EXPECT_EQ(read.audioTracks()[1].channelMode(), AudioTrackChannelMode::mono);
}

// ---- preset members

TEST(JsonProjectSerializerPresetTest, PresetMembersReadBackTheirMappings)
{
    const JsonProjectSerializer serializer;
    const std::vector<MidiMapping> mappings { sendALevelMapping() };
    // Goes through the preset text alone, with no project and no groups around the mappings.
    EXPECT_EQ(serializer.deserializeMidiMappingPreset(serializer.serializeMidiMappingPreset(mappings)), mappings);
    // A preset has to be an object at its root; an array is refused with the same exception type
    // as an unreadable project.
    EXPECT_THROW(serializer.deserializeMidiMappingPreset("[]"), std::runtime_error);
}

} // namespace
