// The tempo and signature tools on the controller's own project undo gesture: one step per
// accepted call, none for a refused one, and the engine's values in the answer.
#include "McpControllerUndoHooks.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpTempoSignatureHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Calls the real tool handlers on a headless host whose undo callbacks are those of
// McpControllerUndoHooks. A call goes from the handler through the host's service to the session
// and the engine, and a test then compares the answer, the engine's own values, the project and
// the undo history. The hooks also keep a log of the gesture callbacks in calls, which tells a
// call refused before its step from one refused at its step.
class McpTempoSignatureHandlersTest : public ::testing::Test
{
protected:
    McpTempoSignatureHandlersTest()
    {
        // The hooks need the host's session and sequencer, so they can be made only after the
        // host. The callbacks were installed earlier with a reference to the still empty pointer;
        // one that ran before this line would find it null.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    // The handler is built from the service and called at once. A refusal comes out as an
    // exception, so tests that expect one wrap the call in messageOf.
    juce::var setTempo(const juce::var& arguments) { return handlers::setTempo(host.service())(arguments); }
    juce::var setSignature(const juce::var& arguments) { return handlers::setSignature(host.service())(arguments); }

    double engineTempo() { return host.audioEngine().getSequencerTempoBpm(); }
    // Reads the engine and not the project, so a signature that was stored but not passed on would
    // show.
    std::string engineSignature()
    {
        return std::to_string(host.audioEngine().getSequencerSignatureNumerator()) + "/"
               + std::to_string(host.audioEngine().getSequencerSignatureDenominator());
    }

    // The undo history records only on the message thread: this thread becomes it, also when
    // this suite runs alone.
    juce::MessageManager* const messageThread = juce::MessageManager::getInstance();
    // Declared before host because the host's initializer already hands this pointer to install.
    // Members are destroyed in reverse order, so the hooks also outlive the host that calls them.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

TEST_F(McpTempoSignatureHandlersTest, AnAcceptedTempoIsOneStepAndAnswersTheEngineTempo)
{
    // 30 and 320 are the limits themselves and must be accepted; 120.5 shows that a fraction is
    // kept.
    for (const double bpm : { 30.0, 320.0, 120.5 })
    {
        // The generation is read again in each round, so the check passes even when the round
        // before has moved it on.
        const auto answer = setTempo(json::object({ { "bpm", bpm }, { "expectedGeneration",
                                                      static_cast<int>(host.session().getModelGeneration()) } }));
        EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "tempoBpm" }));
        EXPECT_DOUBLE_EQ(static_cast<double>(answer["tempoBpm"]), engineTempo());
        EXPECT_DOUBLE_EQ(engineTempo(), bpm);
        EXPECT_DOUBLE_EQ(host.session().getProject().tempo(), bpm);
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
    }
    // Three accepted calls leave three entries: neighbouring tempo steps are not merged into one.
    EXPECT_EQ(hooks->undoService.visibleUndoNames(), (Names { "Change TEMPO", "Change TEMPO", "Change TEMPO" }));
}

TEST_F(McpTempoSignatureHandlersTest, RefusedCallsChangeNothingAndRecordNothing)
{
    // One ahead of the real generation. The tool wants an exact match, so a number that is too
    // high is stale too, and the message gives the current one, staleGeneration - 1.
    const auto staleGeneration = static_cast<int>(host.session().getModelGeneration()) + 1;
    // 6/4 has both numbers in range but is not a supported pair, while 17/4 is stopped by the
    // range check that comes first. The text "121" is not converted to a number.
    const std::vector<std::pair<std::function<void()>, std::string>> cases {
        { [&] { setTempo(json::object({ { "bpm", 29.99 } })); }, "bpm must be between 30 and 320" },
        { [&] { setTempo(json::object({ { "bpm", 320.01 } })); }, "bpm must be between 30 and 320" },
        { [&] { setTempo(json::object({ { "bpm", "121" } })); }, "bpm must be a number" },
        { [&] { setTempo(json::object({ { "bpm", 121 }, { "expectedGeneration", staleGeneration } })); },
          "Stale expectedGeneration: the project is now at generation " + std::to_string(staleGeneration - 1)
              + ". Re-read state (nolk_get_project_state) and retry." },
        { [&] { setSignature(json::object({ { "numerator", 6 }, { "denominator", 4 } })); },
          "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8" },
        { [&] { setSignature(json::object({ { "numerator", 17 }, { "denominator", 4 } })); },
          "numerator must be between 1 and 16" },
        { [&] { setSignature(json::object({ { "numerator", 3 } })); }, "Missing required argument: denominator" },
    };
    const auto generation = host.session().getModelGeneration();
    for (const auto& [run, expected] : cases)
        EXPECT_EQ(messageOf(run), expected);

    // A begun gesture would be in this log even if cancelled later, so an empty log says more than
    // an empty history: the refusals came before any step.
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_TRUE(hooks->undoService.visibleUndoNames().empty());
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    EXPECT_DOUBLE_EQ(engineTempo(), 120.0);
    EXPECT_EQ(engineSignature(), "4/4");
}

TEST_F(McpTempoSignatureHandlersTest, ASignatureStepNamesTheOldAndTheNewSignature)
{
    // The signature already in place still makes its step.
    setSignature(json::object({ { "numerator", 4 }, { "denominator", 4 } }));
    // The label needs the signature from before the change, so it has to be put together before
    // the edit. The first call reads 4/4 to 4/4 and the next one starts from what this one left.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Change SIGNATURE 4/4 to 4/4", "finish" }));
    EXPECT_EQ(hooks->undoService.visibleUndoNames(), (Names { "Change SIGNATURE 4/4 to 4/4" }));

    const auto answer = setSignature(json::object({ { "numerator", 7 }, { "denominator", 8 } }));
    // Comparing the text checks the order of the keys and the absence of extra ones as well as the
    // values.
    EXPECT_EQ(json::toOneLineText(answer),
              json::toOneLineText(juce::JSON::parse(R"({"ok": true, "modelGeneration": )"
                                                    + juce::String(host.session().getModelGeneration())
                                                    + R"(, "signatureNumerator": 7, "signatureDenominator": 8,)"
                                                    + R"( "signature": "7/8"})")));
    EXPECT_EQ(engineSignature(), "7/8");
    EXPECT_EQ(hooks->undoService.visibleUndoNames(),
              (Names { "Change SIGNATURE 4/4 to 4/4", "Change SIGNATURE 4/4 to 7/8" }));
}

TEST_F(McpTempoSignatureHandlersTest, AnEditWhileAnotherGestureIsOpenIsRefused)
{
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));
    // Drops the "begin Drag LEVEL" entry, so the log below holds only what the two tools did.
    hooks->calls.clear();

    // A begin is logged even when it is refused. The log must therefore end up with two begins and
    // no finish or cancel, since either of those would have acted on the open gesture.
    EXPECT_EQ(messageOf([&] { setTempo(json::object({ { "bpm", 90 } })); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(messageOf([&] { setSignature(json::object({ { "numerator", 3 }, { "denominator", 4 } })); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_DOUBLE_EQ(engineTempo(), 120.0);
    EXPECT_EQ(engineSignature(), "4/4");
    // Nothing of theirs closed the user's gesture.
    EXPECT_EQ(hooks->calls,
              (std::vector<std::string> { "begin Change TEMPO", "begin Change SIGNATURE 4/4 to 3/4" }));
}

} // namespace
} // namespace nolk::mcp::test
