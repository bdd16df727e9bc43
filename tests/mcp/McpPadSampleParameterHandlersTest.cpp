// The pad sample parameter and chop tools on the controller's own project undo gesture, with
// generated samples: one step per accepted edit, nothing at all for a refused one.
#include "McpPadSampleFixture.h"
#include "ToolErrorMessage.h"
#include "mcp/tools/McpPadSampleParameterHandlers.h"

#include <functional>
#include <string>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Builds a new object on each call, so cases in a table do not share arguments. A name given twice
// keeps its last value, because setProperty replaces what is there.
juce::var padArguments(int groupIndex, int padIndex, std::initializer_list<std::pair<juce::Identifier, juce::var>> extra = {})
{
    auto arguments = json::object({ { "groupIndex", groupIndex }, { "padIndex", padIndex } });
    for (const auto& [name, value] : extra)
        arguments.getDynamicObject()->setProperty(name, value);
    return arguments;
}

// Wraps the values as a JSON array of doubles. Cases that need mixed types or an empty array build
// a juce::Array of their own.
juce::var numbers(std::initializer_list<double> values)
{
    juce::Array<juce::var> array;
    for (const auto value : values)
        array.add(value);
    return array;
}

// Pad A1 holds a 44100-frame sample for each test, and pad A2 is left empty for the refusals.
// Tests send arguments through call() and then compare three things: the answer, the sample in the
// session, and the undo names or hook calls that the edit left behind.
class McpPadSampleParameterHandlersTest : public McpPadSampleFixture
{
protected:
    void SetUp() override { loadSample(1, 1, 44100); }

    juce::var call(ToolHandler (*make)(desktop::DesktopMcpService&), juce::var arguments)
    {
        // Arguments pass through fresh first. Tests that are about expectedGeneration itself call
        // the handler directly, so that their own value reaches it as written.
        return make(host.service())(fresh(std::move(arguments)));
    }
};

TEST_F(McpPadSampleParameterHandlersTest, AcceptedParametersAreOneNamedStepEachAndShowInTheAnswer)
{
    // Both ends of the range are accepted. 25 is refused in the next test.
    for (const auto semitones : { -24, 24 })
    {
        const auto answer = call(handlers::setPadPitch, padArguments(1, 1, { { "semitones", semitones } }));
        // Compared as whole text, so an extra member or another order fails as well. Pitch answers
        // with this short object, while the tools below answer with the pad and its sample.
        EXPECT_EQ(json::toOneLineText(answer),
                  json::toOneLineText(json::object({ { "ok", true },
                                                     { "modelGeneration", generation() },
                                                     { "groupIndex", 1 },
                                                     { "padIndex", 1 },
                                                     { "pitchSemitones", semitones } })));
        EXPECT_EQ(sampleOf(1, 1)->playback.pitchSemitones, semitones);
    }

    auto answer = call(handlers::setPadTriggerMode, padArguments(1, 1, { { "triggerMode", "gate" } }));
    EXPECT_EQ(answer["sample"]["triggerMode"].toString(), "gate");
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());

    // The three durations add up to exactly 1.
    answer = call(handlers::setPadAdsr, padArguments(1, 1, { { "attackFraction", 0.5 },
                                                             { "attackLevel", 0.9 },
                                                             { "decayFraction", 0.3 },
                                                             { "sustainLevel", 0.4 },
                                                             { "releaseFraction", 0.2 } }));
    // Fields in order: attack fraction, attack level, decay fraction, sustain level, release
    // fraction. With 0.5 + 0.3 + 0.2 the sum sits exactly on the limit, which is still accepted.
    EXPECT_EQ(sampleOf(1, 1)->playback.adsr, (domain::AdsrEnvelope { 0.5, 0.9, 0.3, 0.4, 0.2 }));
    EXPECT_DOUBLE_EQ(static_cast<double>(answer["sample"]["adsr"]["sustainLevel"]), 0.4);

    call(handlers::setPadRegion, padArguments(1, 1, { { "startNormalized", 0.25 }, { "endNormalized", 0.75 } }));
    EXPECT_EQ(sampleOf(1, 1)->playback.region, (domain::SampleRegion { 0.25, 0.75 }));

    // The two pitch edits stay two steps although they share a name. The pitch step does not name
    // its pad, unlike the other three.
    EXPECT_EQ(undoNames(), (Names { "Change PITCH", "Change PITCH", "Change TYPE to GATE for GROUP A PAD 1",
                                    "Change ADSR for GROUP A PAD 1", "Change REGION for GROUP A PAD 1" }));
}

TEST_F(McpPadSampleParameterHandlersTest, RefusedArgumentsChangeNothingAndRecordNothing)
{
    using Make = ToolHandler (*)(desktop::DesktopMcpService&);
    struct Case
    {
        Make tool;
        juce::var arguments;
        std::string error;
    };
    // 65 entries, none of them a number. If elements were read before they were counted, the error
    // would be the one about numeric positions.
    juce::Array<juce::var> tooMany;
    for (int index = 0; index < 65; ++index)
        tooMany.add("not even a number");
    const std::string noSample = "Pad has no sample; assign one first";
    // The values sit close to their limits: a pitch of 25, fractions of 0.5 + 0.3 + 0.3 = 1.1, a
    // region whose start equals its end, and a cue at exactly 1.0. For the empty pad several
    // required values are left out on purpose. The missing sample must be reported first, so the
    // pad is looked at before those values.
    const std::vector<Case> cases {
        { handlers::setPadPitch, padArguments(1, 1, { { "semitones", 25 } }), "semitones must be between -24 and 24" },
        { handlers::setPadTriggerMode, padArguments(1, 1, { { "triggerMode", "GATE" } }),
          "triggerMode must be one_shot or gate" },
        { handlers::setPadTriggerMode, padArguments(1, 1, { { "triggerMode", " gate" } }),
          "triggerMode must be one_shot or gate" },
        { handlers::setPadAdsr,
          padArguments(1, 1, { { "attackFraction", 0.5 }, { "attackLevel", 1.0 }, { "decayFraction", 0.3 },
                               { "sustainLevel", 1.0 }, { "releaseFraction", 0.3 } }),
          "ADSR is invalid; attackFraction + decayFraction + releaseFraction must be <= 1" },
        { handlers::setPadRegion, padArguments(1, 1, { { "startNormalized", 0.5 }, { "endNormalized", 0.5 } }),
          "Region is invalid; startNormalized must be lower than endNormalized" },
        { handlers::setPadChop, padArguments(1, 1), "Missing required argument: cuePositionsNormalized" },
        { handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", 0.5 } }),
          "cuePositionsNormalized must be an array" },
        // Counted before any element is read.
        { handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", tooMany } }),
          "Too many chop cue positions" },
        { handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", numbers({ 0.0, 1.0 }) } }),
          "Every chop cue position must be >= 0 and < 1" },
        { handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", numbers({ -0.1 }) } }),
          "Every chop cue position must be >= 0 and < 1" },
        { handlers::setPadChop,
          padArguments(1, 1, { { "cuePositionsNormalized", juce::Array<juce::var> { 0.0, true } } }),
          "Every chop cue position must be numeric" },
        { handlers::setPadChop,
          padArguments(1, 1, { { "cuePositionsNormalized", numbers({ 0.5 }) }, { "creationMode", "Split" } }),
          "creationMode must be manual, split, or detect" },
        { handlers::chopPadByTransients, padArguments(1, 1, { { "maxSlices", 65 } }),
          "maxSlices must be between 1 and 64" },
        // Pad A2 is empty: every tool says so, the analysis too.
        { handlers::setPadPitch, padArguments(1, 2, { { "semitones", 3 } }), noSample },
        { handlers::setPadTriggerMode, padArguments(1, 2, { { "triggerMode", "gate" } }), noSample },
        { handlers::setPadAdsr, padArguments(1, 2), noSample },
        { handlers::setPadRegion, padArguments(1, 2), noSample },
        { handlers::setPadChop, padArguments(1, 2, { { "cuePositionsNormalized", numbers({ 0.0 }) } }), noSample },
        { handlers::analyzePadWaveform, padArguments(1, 2), noSample },
        { handlers::chopPadByTransients, padArguments(1, 2), noSample },
    };
    // Taken once before all the cases and compared after the last one, so a change made by any
    // refused call would show.
    const auto before = json::toOneLineText(host.service().padResult(1, 1));
    const auto generationBefore = generation();
    // The bindings are captured by name with an initialiser because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto& [tool, arguments, error] : cases)
        EXPECT_EQ(messageOf([&, &tool = tool, &arguments = arguments] { call(tool, arguments); }), error) << json::toOneLineText(arguments);

    // A stale generation is refused before anything is read.
    EXPECT_EQ(messageOf([&] {
                  // Calls the handler without fresh, so that the generation 99 arrives as written.
                  handlers::setPadPitch(host.service())(padArguments(1, 1, { { "semitones", 1 },
                                                                             { "expectedGeneration", 99 } }));
              }),
              "Stale expectedGeneration: the project is now at generation " + std::to_string(generationBefore)
                  + ". Re-read state (nolk_get_project_state) and retry.");

    // No entry at all, not even a begin followed by a cancel: these refusals come before the
    // gesture is opened.
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_TRUE(undoNames().empty());
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(json::toOneLineText(host.service().padResult(1, 1)), before);
}

TEST_F(McpPadSampleParameterHandlersTest, OneShotWhileTheLoopIsActiveIsRejectedAndTheModeKept)
{
    // With the loop switched on the pad is in gate mode, which the next line makes sure of, since
    // the refusal below means nothing from any other mode.
    ASSERT_TRUE(host.session().setPadLoopSettings(padId(1, 1), { true, 0.2, 0.8, 0.0, 0.5 }));
    ASSERT_EQ(sampleOf(1, 1)->playback.triggerMode, domain::SampleTriggerMode::gate);

    EXPECT_EQ(messageOf([&] { call(handlers::setPadTriggerMode, padArguments(1, 1, { { "triggerMode", "one_shot" } })); }),
              "Trigger mode change was rejected");
    EXPECT_EQ(sampleOf(1, 1)->playback.triggerMode, domain::SampleTriggerMode::gate);
    // The arguments are valid here, so the gesture has already begun when the session says no. It
    // then has to be cancelled with a restore, unlike the refusals in the previous test, which
    // open nothing.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Change TYPE to SHOT for GROUP A PAD 1",
                                                        "cancelProjectUndoGestureAndRestore" }));
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(McpPadSampleParameterHandlersTest, ChopCuesAreSanitizedAndAnUnchangedSetIsNotStoredAgain)
{
    // 0.5, 0.25, 0.5 is put in order, the second 0.5 is dropped and a cue at 0.0 is added in
    // front. That gives 0.0, 0.25, 0.5.
    auto answer = call(handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized",
                                                                    numbers({ 0.5, 0.25, 0.5 }) } }));
    EXPECT_EQ(cuesOf(1, 1), (std::vector<double> { 0.0, 0.25, 0.5 }));
    EXPECT_EQ(json::toOneLineText(answer["sample"]["chopCuesNormalized"]), "[0.0, 0.25, 0.5]");
    // The number counts the stored cues, including the added 0.0, and not the positions that were
    // sent.
    EXPECT_EQ(undoNames(), (Names { "Set CHOP to 3 slices for GROUP A PAD 1" }));

    // An empty list clears the chop. No cue at 0.0 is added in this case, so the pad ends with
    // zero slices.
    call(handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", juce::Array<juce::var>() } }));
    EXPECT_TRUE(cuesOf(1, 1).empty());
    EXPECT_EQ(undoNames().back(), "Set CHOP to 0 slices for GROUP A PAD 1");

    // The same empty set again: the session is not asked, the answer is still the pad.
    const auto generationBefore = generation();
    // An unchanged set still gets a full answer, so a client cannot tell from it that nothing was
    // stored. The generation shows it.
    answer = call(handlers::setPadChop, padArguments(1, 1, { { "cuePositionsNormalized", juce::Array<juce::var>() } }));
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(json::toOneLineText(answer), json::toOneLineText(host.service().padResult(1, 1)));

    // A mode given is stored; the positions are those of a 1000-frame sample's resolution.
    loadSample(1, 3, 1000);
    // At 1000 frames the positions fall at frame 100 and 100.5, less than one frame apart, so they
    // become a single cue at 0.1. The leading 0.0 is added as before.
    call(handlers::setPadChop, padArguments(1, 3, { { "cuePositionsNormalized", numbers({ 0.1, 0.1005 }) },
                                                    { "creationMode", "split" } }));
    EXPECT_EQ(cuesOf(1, 3), (std::vector<double> { 0.0, 0.1 }));
    EXPECT_EQ(sampleOf(1, 3)->chop.creationMode, domain::ChopCreationMode::split);
}

// A 2 s sample at 48 kHz with a short burst at 0, 500, 1000 and 1500 ms over silence.
nolk::test::SampleGenerator fourHits()
{
    // A hit every 24000 frames, which is 500 ms at 48 kHz, lasting 2000 frames or about 42 ms. The
    // 96000 frames loaded by the tests hold exactly four. The channel is ignored, so all channels
    // are alike.
    return [](int, std::int64_t frame) { return frame % 24000 < 2000 ? 0.8f : 0.0f; };
}

TEST_F(McpPadSampleParameterHandlersTest, TheAnalysisReadsWithItsDefaultsAndNeedsNoGeneration)
{
    loadSample(1, 4, 96000, fourHits(), 48000.0);
    // A stale guard is no reason to refuse a read.
    const auto answer = handlers::analyzePadWaveform(host.service())(
        padArguments(1, 4, { { "expectedGeneration", generation() + 5 } }));
    // None of these three settings is passed in, so the values come from the tool and are reported
    // back in its answer.
    EXPECT_DOUBLE_EQ(static_cast<double>(answer["sensitivity"]), 0.55);
    EXPECT_DOUBLE_EQ(static_cast<double>(answer["minSliceMs"]), 80.0);
    EXPECT_EQ(static_cast<int>(answer["maxSlices"]), 32);
    EXPECT_TRUE(answer["recommendedCuePositionsNormalized"].isArray());
    // An analysis is a plain read: it opens no undo gesture.
    EXPECT_TRUE(hooks->calls.empty());
}

TEST_F(McpPadSampleParameterHandlersTest, TransientChopSetsDetectedCuesOnceThenAnswersTheAnalysisAlone)
{
    loadSample(1, 4, 96000, fourHits(), 48000.0);
    // Called with the pad alone, so detection runs with its default settings.
    const auto first = call(handlers::chopPadByTransients, padArguments(1, 4));
    const auto cues = cuesOf(1, 4);
    // Fatal on purpose, since the loop below would pass without checking anything if no cues had
    // been found.
    ASSERT_EQ(cues.size(), 4u);
    // The hits are 24000 of 96000 frames apart, so cue number index lies at 0.25 times index: 0,
    // 0.25, 0.5 and 0.75.
    for (size_t index = 0; index < cues.size(); ++index)
        EXPECT_DOUBLE_EQ(cues[index], 0.25 * static_cast<double>(index)) << index;
    EXPECT_EQ(sampleOf(1, 4)->chop.creationMode, domain::ChopCreationMode::detect);
    EXPECT_EQ(first["sourceKind"].toString(), "audioSample");
    // When the chop is changed, the answer is the pad with the analysis nested in it.
    EXPECT_TRUE(first["analysis"]["recommendedCuePositionsNormalized"].isArray());
    EXPECT_EQ(undoNames(), (Names { "Set CHOP by transients for GROUP A PAD 4" }));

    const auto generationBefore = generation();
    const auto second = call(handlers::chopPadByTransients, padArguments(1, 4));
    // When the detected cues are already set, the analysis itself is the answer and its fields
    // move to the top level. A client has to look in both places.
    EXPECT_FALSE(second.hasProperty("analysis"));
    EXPECT_EQ(json::toOneLineText(second["recommendedCuePositionsNormalized"]),
              json::toOneLineText(first["analysis"]["recommendedCuePositionsNormalized"]));
    // The second call finds the same cues and must not store them again.
    EXPECT_EQ(generation(), generationBefore);
}

TEST_F(McpPadSampleParameterHandlersTest, AFailedTransientChopLeavesTheProjectAndHistoryAsTheyWere)
{
    // A project may carry a region the editors would refuse; the analysis cannot render it.
    auto sample = *sampleOf(1, 1);
    // Start above end. The sample is assigned straight through the session, because the region
    // tool would refuse these values.
    sample.playback.region = { 0.6, 0.4 };
    // The sample gets cues before the call, so that a chop which cleared them and then failed
    // would be noticed.
    sample.chop.cueCount = 2;
    sample.chop.cuePositionsNormalized[1] = 0.5;
    // A direct session call opens no gesture, so the hooks have nothing recorded when the tool is
    // called.
    ASSERT_TRUE(host.session().assignAudioSampleToPad(padId(1, 1), sample));
    const auto before = json::toOneLineText(host.service().padResult(1, 1));
    const auto generationBefore = generation();

    EXPECT_EQ(messageOf([&] { call(handlers::chopPadByTransients, padArguments(1, 1)); }),
              "Pad sample region is invalid");
    EXPECT_EQ(json::toOneLineText(host.service().padResult(1, 1)), before);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(undoNames().empty());
    // The analysis fails before the gesture is opened, so there is no begin to cancel.
    EXPECT_TRUE(hooks->calls.empty());
}

} // namespace
} // namespace nolk::mcp::test
