// The pattern and sequence tools on the controller's own sequencer undo recorder: what each
// call makes of the pattern or sequence, its step name, and that every refusal leaves the
// sequencer, the generation and the undo history as they were, a refusal halfway included.
#include "McpResultChecks.h"
#include "McpSequencerToolFixture.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpPatternSequenceHandlers.h"
#include "runtime/NameLengthLimit.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;
using Make = ToolHandler (*)(McpSequencerEditSources);
using Names = std::vector<juce::String>;

constexpr const char* timingMessage =
    "timing must be no, quarter, quarter_triplet, eighth, eighth_triplet, sixteenth, sixteenth_triplet, "
    "thirty_second, thirty_second_triplet, or the engine labels NO, 1/4, 1/4t, 1/8, 1/8t, 1/16, 1/16t, 1/32, 1/32t";
constexpr const char* signatureMessage = "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8";

class McpPatternSequenceHandlersTest : public ::testing::Test
{
};

struct SequenceBench : McpSequencerToolFixture
{
    void ensureSequenceOne()
    {
        auto& sequences = engine().sequencerSequenceEngine();
        if (! sequences.hasSequence(1))
        {
            ASSERT_EQ(sequences.createSequence({}), 1);
        }
    }

    std::uint64_t pattern = 0;
};

juce::var withPattern(const SequenceBench& bench, std::initializer_list<std::pair<juce::Identifier, juce::var>> more)
{
    auto arguments = object({ { "patternId", static_cast<juce::int64>(bench.pattern) } });
    for (const auto& [name, value] : more)
        arguments.getDynamicObject()->setProperty(name, value);
    return arguments;
}

TEST_F(McpPatternSequenceHandlersTest, EachCallMakesItsChangeAsOneStepOrChangesNothing)
{
    struct Case
    {
        const char* label;
        Make tool;
        std::function<void(SequenceBench&)> prepare;
        std::function<juce::var(SequenceBench&)> arguments;
        std::string error;   // empty: accepted
        bool gestureOpened;  // a refusal the session gave, after the gesture opened
        std::function<void(SequenceBench&, const juce::var&)> check;
        const char* stepName;
    };
    const auto nothing = [](SequenceBench&) {};
    const auto patternOnly = [](SequenceBench& b) { return withPattern(b, {}); };

    const std::vector<Case> cases {
        { "a create without arguments names the next pattern of the selected group", handlers::createPattern,
          [](SequenceBench& b) {
              ASSERT_TRUE(b.engine().setSequencerSignature(3, 4));
              b.makePattern(0, 2, "PATTERN 1");
          },
          [](SequenceBench&) { return object({}); }, "", true,
          [](SequenceBench& b, const juce::var& answer) {
              EXPECT_EQ(answer["name"].toString(), "PATTERN 2");
              EXPECT_EQ(static_cast<int>(answer["groupIndex"]), 1);
              EXPECT_EQ(answer["signature"].toString(), "3/4");
              EXPECT_EQ(b.patterns().getPatternCount(), 2);
          },
          "Create PATTERN" },
        { "a timing of blanks and Off is free timing", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "timing", " Off " } }); }, "", true,
          [](SequenceBench&, const juce::var& answer) { EXPECT_EQ(answer["timing"].toString(), "NO"); }, "Create PATTERN" },
        { "an engine label in upper case", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "timing", "1/16T" }, { "bars", 4 }, { "swingPercent", 60 } }); }, "", true,
          [](SequenceBench&, const juce::var& answer) {
              EXPECT_EQ(answer["timing"].toString(), "1/16t");
              EXPECT_EQ(static_cast<int>(answer["bars"]), 4);
              EXPECT_EQ(static_cast<int>(answer["swingPercent"]), 60);
          },
          "Create PATTERN" },
        { "an unknown timing word", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "timing", "16th" } }); }, timingMessage, false, {}, nullptr },
        { "only the numerator keeps the quarter", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "signatureNumerator", 3 } }); }, "", true,
          [](SequenceBench&, const juce::var& answer) { EXPECT_EQ(answer["signature"].toString(), "3/4"); },
          "Create PATTERN" },
        { "only the denominator 8 asks for 4/8", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "signatureDenominator", 8 } }); }, signatureMessage, false, {}, nullptr },
        { "a pattern name too long to keep", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "name", juce::String::repeatedString("N", runtime::longestName + 1) } }); },
          runtime::nameTooLongMessage, false, {}, nullptr },
        { "a rename of 100000 characters", handlers::updatePattern, [](SequenceBench& b) { b.pattern = b.makePattern(); },
          [](SequenceBench& b) { return withPattern(b, { { "name", juce::String::repeatedString("N", 100000) } }); },
          runtime::nameTooLongMessage, false, {}, nullptr },
        { "a sequence name too long to keep", handlers::createSequence, nothing,
          [](SequenceBench&) { return object({ { "name", juce::String::repeatedString("N", runtime::longestName + 1) } }); },
          runtime::nameTooLongMessage, false, {}, nullptr },
        { "swing below its range", handlers::createPattern, nothing,
          [](SequenceBench&) { return object({ { "swingPercent", 49 } }); }, "swingPercent must be between 50 and 75", false,
          {}, nullptr },
        { "an update of 6/8 with numerator 7", handlers::updatePattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern();
              ASSERT_TRUE(b.patterns().setPatternSignature(b.pattern, 6, 8));
          },
          [](SequenceBench& b) { return withPattern(b, { { "signatureNumerator", 7 }, { "name", " HATS " } }); }, "", true,
          [](SequenceBench&, const juce::var& answer) {
              EXPECT_EQ(answer["signature"].toString(), "7/8");
              EXPECT_EQ(answer["name"].toString(), "HATS");
          },
          "Edit PATTERN" },
        { "an update of 6/8 with numerator 4", handlers::updatePattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern();
              ASSERT_TRUE(b.patterns().setPatternSignature(b.pattern, 6, 8));
          },
          [](SequenceBench& b) { return withPattern(b, { { "signatureNumerator", 4 } }); }, signatureMessage, false, {},
          nullptr },
        { "an unknown pattern before the other bad arguments", handlers::updatePattern, nothing,
          [](SequenceBench&) { return object({ { "patternId", 77 }, { "swingPercent", 10 }, { "timing", "16th" } }); },
          "Unknown patternId", false, {}, nullptr },
        { "a pattern id past 32 bits", handlers::updatePattern, nothing,
          [](SequenceBench&) { return object({ { "patternId", juce::int64 { 2147483648 } } }); },
          "patternId must be between 1 and 2147483647", false, {}, nullptr },
        { "a delete answers the whole project", handlers::deletePattern,
          [](SequenceBench& b) { b.pattern = b.makePattern(); }, patternOnly, "", true,
          [](SequenceBench& b, const juce::var& answer) {
              EXPECT_TRUE(answer.hasProperty("patterns"));
              EXPECT_TRUE(answer.hasProperty("sequences"));
              EXPECT_EQ(answer["patterns"].size(), 0);
              EXPECT_EQ(b.patterns().findPattern(b.pattern), nullptr);
          },
          "Delete PATTERN" },
        { "a delete of a pattern that is not there", handlers::deletePattern, nothing,
          [](SequenceBench&) { return object({ { "patternId", 77 } }); }, "Pattern delete was rejected", true, {}, nullptr },
        { "a 3-bar pattern cannot double", handlers::doublePattern, [](SequenceBench& b) { b.pattern = b.makePattern(0, 3); },
          patternOnly, "Pattern double was rejected", true, {}, nullptr },
        { "a 2-bar pattern doubles", handlers::doublePattern, [](SequenceBench& b) { b.pattern = b.makePattern(0, 2); },
          patternOnly, "", true,
          [](SequenceBench&, const juce::var& answer) { EXPECT_EQ(static_cast<int>(answer["bars"]), 4); },
          "Double PATTERN" },
        { "a clear to defaults", handlers::clearPattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern(0, 8);
              ASSERT_NE(b.patterns().addEvent(b.pattern, 0, 96, {}), 0u);
          },
          [](SequenceBench& b) { return withPattern(b, { { "resetDefaults", true } }); }, "", true,
          [](SequenceBench&, const juce::var& answer) {
              EXPECT_EQ(static_cast<int>(answer["bars"]), 2);
              EXPECT_EQ(static_cast<int>(answer["eventCount"]), 0);
          },
          "Clear PATTERN" },
        { "resetDefaults must be a boolean", handlers::clearPattern, [](SequenceBench& b) { b.pattern = b.makePattern(); },
          [](SequenceBench& b) { return withPattern(b, { { "resetDefaults", 1 } }); }, "resetDefaults must be a boolean",
          false, {}, nullptr },
        { "a duplicate fills a new pattern of the group", handlers::duplicatePattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern(1, 4, "BASS");
              ASSERT_NE(b.patterns().addEvent(b.pattern, 16, 0, {}), 0u);
          },
          patternOnly, "", true,
          [](SequenceBench& b, const juce::var& answer) {
              EXPECT_NE(static_cast<juce::int64>(answer["patternId"]), static_cast<juce::int64>(b.pattern));
              EXPECT_EQ(static_cast<int>(answer["groupIndex"]), 2);
              EXPECT_EQ(static_cast<int>(answer["eventCount"]), 1);
          },
          "Duplicate PATTERN" },
        { "a phrase probability of the pattern's own pad", handlers::setPadPhraseProbability,
          [](SequenceBench& b) { b.pattern = b.makePattern(1); },
          [](SequenceBench& b) { return withPattern(b, { { "groupIndex", 2 }, { "padIndex", 3 }, { "probabilityPercent", 40 } }); },
          "", true,
          [](SequenceBench& b, const juce::var&) {
              const auto* phrase = b.patterns().findPadPhrase(b.pattern, 18);
              ASSERT_NE(phrase, nullptr);
              EXPECT_EQ(phrase->probabilityPercent, 40);
          },
          "Change PAD PROP for GROUP B PAD 3" },
        { "a phrase probability for a pad of another group", handlers::setPadPhraseProbability,
          [](SequenceBench& b) { b.pattern = b.makePattern(1); },
          [](SequenceBench& b) { return withPattern(b, { { "groupIndex", 1 }, { "padIndex", 3 }, { "probabilityPercent", 40 } }); },
          "Pad phrase probability change was rejected", true, {}, nullptr },
        { "a pad without a phrase has nothing to clear", handlers::clearPadPhrase,
          [](SequenceBench& b) { b.pattern = b.makePattern(); },
          [](SequenceBench& b) { return withPattern(b, { { "groupIndex", 1 }, { "padIndex", 2 } }); },
          "Pad phrase clear was rejected", true, {}, nullptr },
        { "a new sequence takes the lowest free number", handlers::createSequence,
          [](SequenceBench& b) {
              auto& sequences = b.engine().sequencerSequenceEngine();
              while (sequences.getSequenceCount() < 6)
                  ASSERT_NE(sequences.createSequence({}), 0);
              ASSERT_TRUE(sequences.deleteSequence(5));
          },
          [](SequenceBench&) { return object({ { "name", "  " } }); }, "", true,
          [](SequenceBench& b, const juce::var& answer) {
              EXPECT_EQ(static_cast<int>(answer["sequenceNumber"]), 5);
              EXPECT_EQ(answer["name"].toString(), "SEQUENCE 5");
              EXPECT_TRUE(b.session().getActivePlaybackTarget().isSequence());
          },
          "Create SEQUENCE" },
        { "no sequence number is left", handlers::createSequence,
          [](SequenceBench& b) {
              auto& sequences = b.engine().sequencerSequenceEngine();
              while (sequences.getSequenceCount() < 99)
                  ASSERT_NE(sequences.createSequence({}), 0);
          },
          [](SequenceBench&) { return object({}); }, "Sequence creation was rejected", true, {}, nullptr },
        { "a clip off the bar line", handlers::sequenceAssignPattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern();
              b.ensureSequenceOne();
          },
          [](SequenceBench& b) { return withPattern(b, { { "sequenceNumber", 1 }, { "startTick", 100 } }); },
          "Pattern assignment to sequence was rejected", true, {}, nullptr },
        { "a clip on a bar line", handlers::sequenceAssignPattern,
          [](SequenceBench& b) {
              b.pattern = b.makePattern(0, 1);
              b.ensureSequenceOne();
          },
          [](SequenceBench& b) { return withPattern(b, { { "sequenceNumber", 1 }, { "startTick", 384 } }); }, "", true,
          [](SequenceBench& b, const juce::var& answer) {
              ASSERT_EQ(answer["patternSlots"].size(), 1);
              EXPECT_EQ(static_cast<juce::int64>(answer["patternSlots"][0]["startTick"]), 384);
              EXPECT_TRUE(b.session().getActivePlaybackTarget().isSequence());
          },
          "Assign PATTERN to SEQUENCE" },
        { "an assignment to a sequence that is not there", handlers::sequenceAssignPattern,
          [](SequenceBench& b) { b.pattern = b.makePattern(); },
          [](SequenceBench& b) { return withPattern(b, { { "sequenceNumber", 42 } }); }, "Unknown sequenceNumber", false, {},
          nullptr },
        { "an assignment names its pattern up to 32 bits", handlers::sequenceAssignPattern, nothing,
          [](SequenceBench&) { return object({ { "sequenceNumber", 1 }, { "patternId", juce::int64 { 2147483648 } } }); },
          "patternId must be between 1 and 2147483647", false, {}, nullptr },
        { "a clip move with a tick past 32 bits", handlers::sequenceMovePatternClip, nothing,
          [](SequenceBench&) {
              return object({ { "sequenceNumber", 1 }, { "groupIndex", 1 }, { "patternId", 1 }, { "oldStartTick", 0 },
                              { "newStartTick", juce::int64 { 2147483648 } } });
          },
          "newStartTick must be between 0 and 2147483647", false, {}, nullptr },
        { "a clip removal of a clip that is not there", handlers::sequenceRemovePatternClip,
          [](SequenceBench& b) {
              b.ensureSequenceOne();
          },
          [](SequenceBench&) {
              return object({ { "sequenceNumber", 1 }, { "groupIndex", 1 }, { "patternId", 9 }, { "startTick", 0 } });
          },
          "Pattern clip removal from sequence was rejected", true, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        SequenceBench bench;
        c.prepare(bench);
        if (::testing::Test::HasFatalFailure())
            return;
        bench.hooks->calls.clear();
        const auto before = bench.snapshot();

        juce::var answer;
        const auto error = messageOf([&] { answer = c.tool(bench.sources())(c.arguments(bench)); });

        if (! c.error.empty())
        {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(bench.unchangedSince(before));
            EXPECT_EQ(bench.hooks->calls.size(), c.gestureOpened ? 2u : 0u);
            continue;
        }
        ASSERT_EQ(error, "no error");
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(bench.session().getModelGeneration()));
        EXPECT_GT(bench.session().getModelGeneration(), before.generation);
        EXPECT_EQ(bench.session().getProject().sequencerStateJson(), bench.engine().saveSequencerStateJson());
        c.check(bench, answer);
        EXPECT_EQ(bench.hooks->undoNames(), (Names { c.stepName }));
        EXPECT_EQ(bench.hooks->calls,
                  (std::vector<std::string> { std::string("beginSequencer ") + c.stepName, "finishSequencer" }));
    }
}

// The session's view of the engine that refuses every pattern setting once a pattern has been
// added: the creation goes through, the first setting after it does not.
class RefusingSettingsSequencer final : public runtime::SessionSequencerEngine
{
public:
    explicit RefusingSettingsSequencer(audio::PadAuditionEngine& engineToUse)
        : engine(engineToUse), real(engineToUse), patternsAtStart(engineToUse.sequencerPatternEngine().getPatternCount())
    {
    }

    std::string saveSequencerStateJson() override { return real.saveSequencerStateJson(); }
    bool loadSequencerStateJson(const std::string& json) override { return real.loadSequencerStateJson(json); }
    std::shared_ptr<const audio::SequencerStateValue> keepSequencerState() override { return real.keepSequencerState(); }
    void loadSequencerStateValue(const audio::SequencerStateValue& value) override { real.loadSequencerStateValue(value); }
    void clearSequencerState() override { real.clearSequencerState(); }
    void killAllAudioNow() override { real.killAllAudioNow(); }
    void refreshSequencerPlaybackSongSnapshot() override { real.refreshSequencerPlaybackSongSnapshot(); }
    bool setSequencerPlaybackSequenceNumber(std::uint8_t n) override { return real.setSequencerPlaybackSequenceNumber(n); }
    bool isSequencerTransportPlaying() const override { return real.isSequencerTransportPlaying(); }
    double getSequencerTempoBpm() const override { return real.getSequencerTempoBpm(); }
    void setSequencerTempoBpm(double bpm) override { real.setSequencerTempoBpm(bpm); }
    int getSequencerSignatureNumerator() const override { return real.getSequencerSignatureNumerator(); }
    int getSequencerSignatureDenominator() const override { return real.getSequencerSignatureDenominator(); }
    bool setSequencerSignature(int n, int d) override { return real.setSequencerSignature(n, d); }
    std::int64_t getSequencerPlayheadTick() const override { return real.getSequencerPlayheadTick(); }
    std::int64_t getSequencerTransportTick() const override { return real.getSequencerTransportTick(); }
    bool isSequencerCountInActive() const override { return real.isSequencerCountInActive(); }
    std::int64_t getSequencerCountInRemainingTicks() const override { return real.getSequencerCountInRemainingTicks(); }
    std::uint8_t getSequencerPlaybackSequenceNumber() const override { return real.getSequencerPlaybackSequenceNumber(); }
    std::uint64_t getSequencerPlaybackPatternId() const override { return real.getSequencerPlaybackPatternId(); }
    bool setSequencerActivePatternId(std::uint64_t id) override { return real.setSequencerActivePatternId(id); }
    bool setSequencerPlaybackPatternId(std::uint64_t id) override { return real.setSequencerPlaybackPatternId(id); }
    void clearSequencerPlaybackPattern() override { real.clearSequencerPlaybackPattern(); }
    bool deleteSequencerPattern(std::uint64_t id) override { return real.deleteSequencerPattern(id); }
    std::uint64_t addSequencerPatternEventWithPlaybackSuppression(std::uint64_t p, int pad, std::int64_t tick,
                                                                  const sequencer::PadEventDefaults& d,
                                                                  std::int64_t until) override
    {
        return real.addSequencerPatternEventWithPlaybackSuppression(p, pad, tick, d, until);
    }
    // Once the creation has happened, the session finds no pattern to set anything on.
    sequencer::SequencerPatternEngine& sequencerPatternEngine() override
    {
        auto& patterns = engine.sequencerPatternEngine();
        return patterns.getPatternCount() > patternsAtStart ? empty : patterns;
    }
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine() override { return real.sequencerSequenceEngine(); }
    sequencer::SequencerArrangementEngine& sequencerArrangement() override { return real.sequencerArrangement(); }

private:
    audio::PadAuditionEngine& engine;
    runtime::EngineSessionSequencer real;
    int patternsAtStart;
    sequencer::SequencerPatternEngine empty;
};

TEST_F(McpPatternSequenceHandlersTest, ACreateWhoseSettingIsRefusedLeavesNoPatternAndNoStep)
{
    SequenceBench bench;
    const auto before = bench.snapshot();
    const McpSequencerEditSources sources { bench.host.service(),
                                            std::make_shared<RefusingSettingsSequencer>(bench.engine()) };

    EXPECT_EQ(messageOf([&] { handlers::createPattern(sources)(object({ { "bars", 4 } })); }),
              "Pattern bars change was rejected");
    EXPECT_EQ(bench.patterns().getPatternCount(), 0);
    EXPECT_EQ(bench.engine().saveSequencerStateJson(), before.sequencerState);
    EXPECT_EQ(bench.session().getProject().sequencerStateJson(), before.sequencerState);
    EXPECT_TRUE(bench.hooks->undoNames().empty());
    EXPECT_EQ(bench.hooks->calls, (std::vector<std::string> { "beginSequencer Create PATTERN", "finishSequencer" }));
}

TEST_F(McpPatternSequenceHandlersTest, AnEditWhileTheUserHoldsASequencerGestureIsRefused)
{
    SequenceBench bench;
    bench.pattern = bench.makePattern();
    ASSERT_TRUE(bench.host.service().getCallbacks().beginSequencerUndoGesture("Drag SWING"));
    bench.hooks->calls.clear();
    const auto before = bench.snapshot();

    EXPECT_EQ(messageOf([&] { handlers::updatePattern(bench.sources())(withPattern(bench, { { "swingPercent", 60 } })); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(bench.patterns().findPattern(bench.pattern)->swingPercent, 50);
    EXPECT_EQ(bench.engine().saveSequencerStateJson(), before.sequencerState);
    // The user's gesture is left to its owner.
    EXPECT_EQ(bench.hooks->calls, (std::vector<std::string> { "beginSequencer Edit PATTERN" }));
    EXPECT_TRUE(bench.hooks->sequencerRecorder.isSequencerUndoGestureOpen());
}

} // namespace
} // namespace nolk::mcp::test
