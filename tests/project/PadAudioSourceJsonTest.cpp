/*
 * Checks how a pad's audio source is read from JSON and written back. The read cases pair a JSON
 * text and an older pad pitch with a function that builds the expected source, or nothing; most of
 * them paste extra keys onto one current-layout text and apply the matching change to one
 * current-layout model. The write cases change that same model, serialize it and compare the key
 * lists in order, then the exact text of two sub-objects. The JSON fragments and the model
 * therefore have to be kept in step.
 */
#include "project/json/PadAudioSourceJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::hasKey;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;

namespace
{
// A bare key and value without outer braces, so that cases can join it with other keys into one
// object.
constexpr const char* currentAsset =
    R"("asset": {"assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav", "displayName": "KICK", "fileExtension": "wav"})";
// The length is written as 48000.0 although the model holds an integer; the reader has to accept
// that form.
constexpr const char* currentMetadata =
    R"("metadata": {"sampleRate": 48000.0, "numChannels": 2, "lengthInSamples": 48000.0, "durationSeconds": 1.0})";

// Adds the separating comma itself and leaves it out for an empty string, so extraKeys must come
// without a leading or trailing comma.
std::string sourceWith(const std::string& extraKeys)
{
    return std::string("{") + currentAsset + ", " + currentMetadata + (extraKeys.empty() ? "" : ", " + extraKeys) + "}";
}

// The model twin of currentAsset and currentMetadata: a value changed there has to change here, or
// the cases built on both fail together.
AudioSampleSource currentSource()
{
    AudioSampleSource source;
    // The last field is the content hash, empty because currentAsset has none.
    source.asset = AudioAssetReference { "a1", "assets/a1.wav", "KICK", "wav", "" };
    source.metadata = AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
    return source;
}

// Expects positions as the reader should leave them: sorted, without repeats and starting at 0.0.
// Nothing is tidied here.
ChopCuePoints cues(std::vector<double> positions, ChopCreationMode mode = ChopCreationMode::manual)
{
    ChopCuePoints chop;
    // Copies into storage that already has its size, so the list must not be longer than that; the
    // places after it keep their default values.
    std::copy(positions.begin(), positions.end(), chop.cuePositionsNormalized.begin());
    chop.cueCount = static_cast<std::int32_t>(positions.size());
    chop.creationMode = mode;
    return chop;
}

// A bpm of 0.0 means no tempo and a keyRoot of -1 means no key; the writer leaves those keys out.
// The confidences keep their defaults, and version 1 is also what the reader assumes when the JSON
// has none.
AudioSampleAnalysis analysisOf(double bpm, std::int32_t keyRoot, AudioSampleKeyMode mode = AudioSampleKeyMode::major)
{
    AudioSampleAnalysis analysis;
    analysis.bpm = bpm;
    analysis.keyRoot = keyRoot;
    analysis.keyMode = mode;
    analysis.analysisVersion = 1;
    return analysis;
}

struct SourceCase
{
    std::string name;
    std::string json;
    // The pad's own older pitch, handed to the reader beside the JSON. It applies only when the
    // playback object has no pitch or is absent, and is limited: 30 becomes 24 and -7 stays, while
    // a stored pitch of -5 wins over 30.
    std::int32_t legacyPitch;
    // A function instead of a value, so the expected source is built when the test runs.
    std::function<std::optional<AudioSampleSource>()> expected;
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class AudioSampleSourceReadTest : public testing::TestWithParam<SourceCase> {};

TEST_P(AudioSampleSourceReadTest, ReadsCurrentAndOlderLayouts)
{
    // Compares optionals, so a refused source must equal nullopt and an accepted one must match in
    // each compared field.
    EXPECT_EQ(deserializeAudioSampleSource(parseJsonValue(GetParam().json), GetParam().legacyPitch), GetParam().expected());
}

// The returned lambda outlives this call, so it holds its own copy of change. It starts from a new
// currentSource() each time it runs.
std::function<std::optional<AudioSampleSource>()> current(std::function<void(AudioSampleSource&)> change)
{
    return [change] {
        auto source = currentSource();
        change(source);
        return std::optional<AudioSampleSource>(source);
    };
}

std::optional<AudioSampleSource> nothing() { return std::nullopt; }

std::string longCueList()
{
    // The 4097th position would add a cue, but only the first 4096 are read.
    std::string list = "[";

    // Repeats of 0.75 collapse into one cue, and the list must read as { 0.0, 0.75 }. A 0.5 in the
    // result would show that reading went past the limit.
    for (int index = 0; index < 4096; ++index)
        list += "0.75, ";

    return list + "0.5]";
}

// A metadata key that is present but unusable gives zeros and keeps audioMetadata from being
// tried. Inside usable metadata a bad field falls to zero alone: 70000 channels and a length of
// 1e30 become 0 while the sample rate of 1 stays. For cues, [0.5, 0.25, 1.2] loses 1.2, is sorted
// and gains a leading 0.0, and the stored cueCount of 9 is ignored. Entries are converted before
// that check: the string "0.5" counts as 0.5, while true, "x" and null leave no further cue.
INSTANTIATE_TEST_SUITE_P(
    Sources,
    AudioSampleSourceReadTest,
    testing::Values(
        SourceCase { "current", sourceWith(""), 0, current([] (auto&) {}) },
        SourceCase { "flatLegacyLayout", R"({"assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav"})", 0,
                     [] {
                         // Without an asset object the keys are taken from the top level. The
                         // missing display name becomes "AUDIO SAMPLE", while the missing
                         // extension stays empty and the metadata keeps its defaults.
                         AudioSampleSource source;
                         source.asset = AudioAssetReference { "a1", "assets/a1.wav", "AUDIO SAMPLE", "", "" };
                         return std::optional<AudioSampleSource>(source);
                     } },
        SourceCase { "flatLayoutIgnoresContentHash",
                     R"({"assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav", "displayName": "", "fileExtension": "wav", "contentHash": "h1", "asset": 7})",
                     0,
                     [] {
                         // An asset of 7 is no object, so the flat keys are used. The display name
                         // is present but empty and stays so, as the default is for a missing key
                         // only.
                         AudioSampleSource source;
                         source.asset = AudioAssetReference { "a1", "assets/a1.wav", "", "wav", "" };
                         return std::optional<AudioSampleSource>(source);
                     } },
        SourceCase { "contentHashInAsset",
                     R"({"asset": {"assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav", "contentHash": "h1"}})", 0,
                     [] {
                         // The hash counts here because it sits inside the asset object; the same
                         // key in the flat layout is ignored.
                         AudioSampleSource source;
                         source.asset = AudioAssetReference { "a1", "assets/a1.wav", "AUDIO SAMPLE", "", "h1" };
                         return std::optional<AudioSampleSource>(source);
                     } },
        SourceCase { "emptyPathGivesNothing", R"({"asset": {"assetId": "a1", "packageRelativeAssetPath": ""}})", 0, nothing },
        SourceCase { "noAssetIdGivesNothing", R"({"asset": {"packageRelativeAssetPath": "assets/a1.wav"}})", 0, nothing },
        SourceCase { "notAnObjectGivesNothing", R"(["a1"])", 0, nothing },
        SourceCase { "olderMetadataName",
                     std::string("{") + currentAsset + R"(, "audioMetadata": {"sampleRate": 44100.0, "numChannels": 1, "lengthInSamples": 100.0, "durationSeconds": 0.5}})",
                     0, current([] (auto& s) { s.metadata = AudioSampleMetadata { 44100.0, 1, 100, 0.5 }; }) },
        SourceCase { "metadataPresentButUnusableIsZero",
                     std::string("{") + currentAsset + R"(, "metadata": 5, "audioMetadata": {"sampleRate": 44100.0}})", 0,
                     current([] (auto& s) { s.metadata = AudioSampleMetadata {}; }) },
        SourceCase { "metadataOutOfRange",
                     std::string("{") + currentAsset + R"(, "metadata": {"numChannels": 70000, "lengthInSamples": 1e30, "sampleRate": 1}})", 0,
                     current([] (auto& s) { s.metadata = AudioSampleMetadata { 1.0, 0, 0, 0.0 }; }) },
        SourceCase { "legacyPadPitch", sourceWith(R"("playback": {})"), 30, current([] (auto& s) { s.playback.pitchSemitones = 24; }) },
        SourceCase { "legacyPadPitchWithoutPlayback", sourceWith(""), -7, current([] (auto& s) { s.playback.pitchSemitones = -7; }) },
        SourceCase { "ownPitchWins", sourceWith(R"("playback": {"pitchSemitones": -5})"), 30,
                     current([] (auto& s) { s.playback.pitchSemitones = -5; }) },
        SourceCase { "cuesSortedAndSanitised", sourceWith(R"("chop": {"cueCount": 9, "cuePositionsNormalized": [0.5, 0.25, 1.2]})"), 0,
                     current([] (auto& s) { s.chop = cues({ 0.0, 0.25, 0.5 }); }) },
        SourceCase { "cueModeTrimmedAndLowerCased", sourceWith(R"("chop": {"cuePositionsNormalized": [0, 0.5], "creationMode": " Split "})"), 0,
                     current([] (auto& s) { s.chop = cues({ 0.0, 0.5 }, ChopCreationMode::split); }) },
        SourceCase { "cuesConvertedLikeTheFramework", sourceWith(R"("chop": {"cuePositionsNormalized": ["0.5", true, "x", null], "creationMode": "DETECT"})"), 0,
                     current([] (auto& s) { s.chop = cues({ 0.0, 0.5 }, ChopCreationMode::detect); }) },
        SourceCase { "cueListNotAnArrayKeepsMode", sourceWith(R"("chop": {"cuePositionsNormalized": 0.5, "creationMode": "split"})"), 0,
                     current([] (auto& s) { s.chop.creationMode = ChopCreationMode::split; }) },
        SourceCase { "onlyTheFirst4096CuePositionsAreRead", sourceWith(std::string(R"("chop": {"cuePositionsNormalized": )") + longCueList() + "}"), 0,
                     current([] (auto& s) { s.chop = cues({ 0.0, 0.75 }); }) },
        SourceCase { "analysisWithBpm500Dropped", sourceWith(R"("analysis": {"bpm": 500, "keyRoot": 3})"), 0, current([] (auto&) {}) },
        SourceCase { "analysisWithBpm0Kept", sourceWith(R"("analysis": {"bpm": 0})"), 0,
                     current([] (auto& s) { s.analysis = analysisOf(0.0, -1); }) },
        SourceCase { "analysisRead",
                     sourceWith(R"("analysis": {"analysisVersion": 3, "bpm": 92.5, "bpmConfidence": 1.5, "keyRoot": 9, "keyMode": "MINOR", "keyConfidence": 0.25, "assetContentHash": "h1"})"),
                     0,
                     current([] (auto& s) {
                         // The confidence of 1.5 is limited to 1.0 and "MINOR" is matched without
                         // regard to case. Limits apply to confidences only: a bpm of 500, a key
                         // root of 12 or a version of 0 drops the whole analysis, even when its
                         // other fields are usable.
                         auto analysis = analysisOf(92.5, 9, AudioSampleKeyMode::minor);
                         analysis.analysisVersion = 3;
                         analysis.bpmConfidence = 1.0f;
                         analysis.keyConfidence = 0.25f;
                         analysis.assetContentHash = "h1";
                         s.analysis = analysis;
                     }) },
        SourceCase { "analysisVersionZeroDropped", sourceWith(R"("analysis": {"analysisVersion": 0, "bpm": 120})"), 0, current([] (auto&) {}) },
        SourceCase { "analysisKeyRootOutOfRangeDropped", sourceWith(R"("analysis": {"keyRoot": 12})"), 0, current([] (auto&) {}) }));

// The key lists are compared as vectors, so they fix the order in which keys are written as well
// as which ones appear.
struct OptionalKeyCase
{
    std::string name;
    std::function<void(AudioSampleSource&)> change;
    std::vector<std::string> sourceKeys;
    std::vector<std::string> assetKeys;
    std::vector<std::string> analysisKeys; // empty: no "analysis"
};

void PrintTo(const OptionalKeyCase& c, std::ostream* out) { *out << c.name; }

class AudioSampleSourceOptionalKeysTest : public testing::TestWithParam<OptionalKeyCase> {};

TEST_P(AudioSampleSourceOptionalKeysTest, AppearOnlyUnderTheirConditions)
{
    auto source = currentSource();
    GetParam().change(source);

    const auto written = serializeAudioSampleSource(source);
    EXPECT_EQ(keysOf(written), GetParam().sourceKeys);
    EXPECT_EQ(keysOf(written["asset"]), GetParam().assetKeys);
    // An absent analysis yields an empty key list here, the same as the empty list in the case.
    EXPECT_EQ(keysOf(written["analysis"]), GetParam().analysisKeys);
}

// These three are written whatever the source holds; analysis comes after them, and chop after
// analysis.
const std::vector<std::string> baseSourceKeys { "asset", "metadata", "playback" };
const std::vector<std::string> baseAssetKeys { "assetId", "packageRelativeAssetPath", "displayName", "fileExtension" };
// The hash goes last, and only when it is not empty.
const std::vector<std::string> withContentHash { "assetId", "packageRelativeAssetPath", "displayName", "fileExtension", "contentHash" };

// An analysis the reader would refuse, such as bpm 500, is not written at all. A valid one without
// tempo and key still writes its version and both confidences. A single cue is enough for chop to
// appear.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    AudioSampleSourceOptionalKeysTest,
    testing::Values(
        OptionalKeyCase { "none", [] (auto&) {}, baseSourceKeys, baseAssetKeys, {} },
        OptionalKeyCase { "contentHash", [] (auto& s) { s.asset.contentHash = "h1"; }, baseSourceKeys, withContentHash, {} },
        OptionalKeyCase { "invalidAnalysisLeftOut", [] (auto& s) { s.analysis = analysisOf(500.0, 2); }, baseSourceKeys, baseAssetKeys, {} },
        OptionalKeyCase { "analysisWithoutTempoOrKey", [] (auto& s) { s.analysis = analysisOf(0.0, -1); },
                          { "asset", "metadata", "playback", "analysis" }, baseAssetKeys,
                          { "analysisVersion", "bpmConfidence", "keyConfidence" } },
        OptionalKeyCase { "analysisWithEverything",
                          [] (auto& s) {
                              // Key root 0 is a real key, so keyRoot and keyMode must both appear;
                              // a writer testing for non-zero would lose them.
                              s.analysis = analysisOf(120.0, 0, AudioSampleKeyMode::minor);
                              s.analysis->assetContentHash = "h1";
                          },
                          { "asset", "metadata", "playback", "analysis" }, baseAssetKeys,
                          { "analysisVersion", "bpm", "bpmConfidence", "keyRoot", "keyMode", "keyConfidence", "assetContentHash" } },
        OptionalKeyCase { "chopWithOneCue", [] (auto& s) { s.chop = cues({ 0.0 }); }, { "asset", "metadata", "playback", "chop" }, baseAssetKeys, {} },
        OptionalKeyCase { "analysisAndChop",
                          [] (auto& s) {
                              // Without a key root the mode is left out too, although the model
                              // holds one.
                              s.analysis = analysisOf(90.0, -1);
                              s.chop = cues({ 0.0, 0.5 });
                          },
                          { "asset", "metadata", "playback", "analysis", "chop" }, baseAssetKeys,
                          { "analysisVersion", "bpm", "bpmConfidence", "keyConfidence" } }));

TEST(AudioSampleSourceWriteTest, WritesMetadataCountsAsNumbersAndChopInOrder)
{
    auto source = currentSource();
    source.chop = cues({ 0.0, 0.25, 0.5 }, ChopCreationMode::detect);

    const auto written = serializeAudioSampleSource(source);
    // The integer length is written as a double, 48000.0, but the channel count as a plain 2.
    EXPECT_EQ(writeSingleLineJson(written["metadata"]),
              R"({"sampleRate": 48000.0, "numChannels": 2, "lengthInSamples": 48000.0, "durationSeconds": 1.0})");
    // Only the first cueCount positions are written, not the unused places behind them.
    EXPECT_EQ(writeSingleLineJson(written["chop"]),
              R"({"cueCount": 3, "cuePositionsNormalized": [0.0, 0.25, 0.5], "creationMode": "detect"})");
}

} // namespace
