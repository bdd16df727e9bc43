/*
 * Checks which tempo, key, confidence and version values make an audio sample analysis valid, and
 * when it counts as having a tempo or a key. Each validity case takes a fresh valid analysis,
 * applies a small edit and compares isValid() with the expected answer. The other tests cover a
 * default-made analysis and the hasBpm() and hasKey() queries. Those queries ask something else
 * than validity: a tempo of 0 or a key root of -1 is valid, yet means that none was found.
 */
#include "domain/AudioSampleAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using nolk::domain::AudioSampleAnalysis;
using nolk::domain::AudioSampleKeyMode;

namespace
{
// The starting point for the edits. It has to be valid in every field, otherwise a case that
// expects false would prove nothing; the "unchanged" case checks this.
AudioSampleAnalysis validAnalysis()
{
    AudioSampleAnalysis analysis;
    analysis.bpm = 120.0;
    analysis.bpmConfidence = 0.8f;
    analysis.keyRoot = 9;
    analysis.keyMode = AudioSampleKeyMode::minor;
    analysis.keyConfidence = 0.6f;
    analysis.analysisVersion = 1;
    analysis.assetContentHash = "abc";
    return analysis;
}

struct AnalysisCase
{
    // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters and
    // digits.
    std::string name;
    std::function<void(AudioSampleAnalysis&)> change;
    bool valid;
};

class AudioSampleAnalysisValidityTest : public testing::TestWithParam<AnalysisCase> {};

TEST_P(AudioSampleAnalysisValidityTest, FollowsTheRules)
{
    auto analysis = validAnalysis();
    GetParam().change(analysis);
    EXPECT_EQ(analysis.isValid(), GetParam().valid);
}

// NaN compares false with every number, so a check that only rejects values below the minimum or
// above the maximum would let it through. It therefore has cases of its own.
constexpr double nanDouble = std::numeric_limits<double>::quiet_NaN();
constexpr float nanFloat = std::numeric_limits<float>::quiet_NaN();
constexpr float infFloat = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    AudioSampleAnalysisValidityTest,
    testing::Values(AnalysisCase { "unchanged", [] (auto&) {}, true },
                    AnalysisCase { "noTempo", [] (auto& a) { a.bpm = 0.0; }, true },
                    AnalysisCase { "bpm20", [] (auto& a) { a.bpm = 20.0; }, true },
                    AnalysisCase { "bpm320", [] (auto& a) { a.bpm = 320.0; }, true },
                    AnalysisCase { "bpmBelowRange", [] (auto& a) { a.bpm = 19.99; }, false },
                    AnalysisCase { "bpmAboveRange", [] (auto& a) { a.bpm = 320.01; }, false },
                    AnalysisCase { "bpmNegative", [] (auto& a) { a.bpm = -120.0; }, false },
                    AnalysisCase { "bpmNaN", [] (auto& a) { a.bpm = nanDouble; }, false },
                    AnalysisCase { "bpmInfinite", [] (auto& a) { a.bpm = std::numeric_limits<double>::infinity(); }, false },
                    AnalysisCase { "noKey", [] (auto& a) { a.keyRoot = -1; }, true },
                    AnalysisCase { "keyB", [] (auto& a) { a.keyRoot = 11; }, true },
                    AnalysisCase { "key12", [] (auto& a) { a.keyRoot = 12; }, false },
                    AnalysisCase { "keyMinus2", [] (auto& a) { a.keyRoot = -2; }, false },
                    AnalysisCase { "bpmConfidenceNaN", [] (auto& a) { a.bpmConfidence = nanFloat; }, false },
                    AnalysisCase { "keyConfidenceNaN", [] (auto& a) { a.keyConfidence = nanFloat; }, false },
                    AnalysisCase { "keyConfidenceInfinite", [] (auto& a) { a.keyConfidence = infFloat; }, false },
                    AnalysisCase { "confidenceAboveOne", [] (auto& a) { a.bpmConfidence = 1.01f; }, false },
                    AnalysisCase { "confidenceNegative", [] (auto& a) { a.keyConfidence = -0.01f; }, false },
                    AnalysisCase { "confidenceBounds", [] (auto& a) { a.bpmConfidence = 0.0f; a.keyConfidence = 1.0f; }, true },
                    AnalysisCase { "versionZero", [] (auto& a) { a.analysisVersion = 0; }, false },
                    AnalysisCase { "versionNegative", [] (auto& a) { a.analysisVersion = -3; }, false },
                    AnalysisCase { "keyModeAndHashIgnored",
                                   [] (auto& a)
                                   {
                                       // Neither the mode nor the hash takes part in the validity
                                       // check, so a mode cast from 200 and an empty hash change
                                       // nothing.
                                       a.keyMode = static_cast<AudioSampleKeyMode>(200);
                                       a.assetContentHash.clear();
                                   },
                                   true }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(AudioSampleAnalysisTest, DefaultsMeanNothingFoundYet)
{
    const AudioSampleAnalysis analysis;
    EXPECT_EQ(analysis.bpm, 0.0);
    EXPECT_EQ(analysis.keyRoot, -1);
    EXPECT_EQ(analysis.keyMode, AudioSampleKeyMode::major);
    EXPECT_FALSE(analysis.hasBpm());
    EXPECT_FALSE(analysis.hasKey());
    EXPECT_FALSE(analysis.isValid()) << "the analyser must stamp its version";
}

TEST(AudioSampleAnalysisTest, HasBpmAndHasKey)
{
    auto analysis = validAnalysis();
    EXPECT_TRUE(analysis.hasBpm());
    EXPECT_TRUE(analysis.hasKey());

    // Both ends of the range count as keys. Root 0 is a real key, so hasKey() can't treat zero as
    // missing.
    for (const int root : { 0, 11 })
    {
        analysis.keyRoot = root;
        EXPECT_TRUE(analysis.hasKey()) << root;
    }
    // Values just outside 0 to 11 on either side, and the lowest int, must all read as no key.
    for (const int root : { -1, -2, 12, std::numeric_limits<int>::min() })
    {
        analysis.keyRoot = root;
        EXPECT_FALSE(analysis.hasKey()) << root;
    }

    // A negative tempo is not a tempo either, so testing for a value other than 0 would not be
    // enough.
    analysis.bpm = -1.0;
    EXPECT_FALSE(analysis.hasBpm());
}
} // namespace
