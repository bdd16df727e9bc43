// The undo guard every editing tool opens through the service: a sequencer edit that is refused
// halfway leaves the sequencer as it found it, and no sequencer edit slips into the project
// gesture a running job holds.
#include "host/HeadlessMcpHost.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpUndoGesture.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Runs sequencer and project edits through the service's undo guard and checks what is left behind
// when an edit fails midway or a job already holds the project gesture. The fixture's hooks log
// each sequencer begin and finish in `calls`, so a test can tell an edit refused before the hooks
// ran from one that failed inside its gesture. Edits report back as text, either the error message
// or "no error".
constexpr const char* refused = "Could not start undo gesture; another edit may be active";

class McpEditGuardTest : public ::testing::Test
{
protected:
    // `host` is declared before `calls`, so the installer may only store hooks here; running one
    // during host construction would push into a vector that does not exist yet.
    McpEditGuardTest()
        : host({}, [this](desktop::DesktopMcpService::Callbacks& hooks) {
              hooks.beginSequencerUndoGesture = [this](const juce::String& name) {
                  calls.push_back("beginSequencer " + name.toStdString());
                  return true;
              };
              hooks.finishSequencerUndoGesture = [this] { calls.push_back("finishSequencer"); };
          })
    {
        runtime::EngineSessionSequencer sequencer(host.audioEngine());
        host.session().createSequencerPattern(sequencer, "KICKS", patternId);
        // Each test starts with an empty log, whatever creating the pattern has added to it.
        calls.clear();
    }

    juce::String patternName()
    {
        return host.audioEngine().sequencerPatternEngine().findPattern(patternId)->name;
    }

    // A tool body that renames the pattern, then fails or not.
    std::string renamePattern(const juce::String& name, bool thenFail)
    {
        return messageOf([&] {
            auto& service = host.service();
            desktop::runInUndoGesture(service.beginSequencerEdit("Rename PATTERN"), [&] {
                runtime::EngineSessionSequencer sequencer(service.audioEngine());
                service.projectSession().renameSequencerPattern(sequencer, patternId, name);
                // The throw comes after the rename has been applied, so the guard has a real
                // change to take back.
                if (thenFail)
                    throw ToolError("second step refused");
            });
        });
    }

    HeadlessMcpHost host;
    std::uint64_t patternId = 0;
    std::vector<std::string> calls;
};

TEST_F(McpEditGuardTest, ASequencerEditRefusedHalfwayChangesNothing)
{
    // The live engine state and the copy stored in the project are compared separately, since
    // restoring one does not prove the other was restored.
    const auto stateBefore = host.audioEngine().saveSequencerStateJson();
    const auto storedBefore = host.session().getProject().sequencerStateJson();

    EXPECT_EQ(renamePattern("SNARES", true), "second step refused");
    EXPECT_EQ(patternName(), "KICKS");
    EXPECT_EQ(host.audioEngine().saveSequencerStateJson(), stateBefore);
    EXPECT_EQ(host.session().getProject().sequencerStateJson(), storedBefore);
    // The gesture is still closed, and finds nothing to record.
    EXPECT_EQ(calls, (std::vector<std::string> { "beginSequencer Rename PATTERN", "finishSequencer" }));

    // The same rename now goes through, which shows that the failed attempt left no gesture open.
    EXPECT_EQ(renamePattern("SNARES", false), "no error");
    EXPECT_EQ(patternName(), "SNARES");
}

TEST_F(McpEditGuardTest, SequencerEditsWaitForAJobHoldingTheProjectGesture)
{
    auto job = host.service().beginAsyncJob("TRUNCATE SAMPLE for GROUP A PAD 1", "truncate_pad", "GROUP A PAD 1");

    EXPECT_EQ(renamePattern("SNARES", false), refused);
    EXPECT_EQ(patternName(), "KICKS");
    EXPECT_TRUE(calls.empty());

    // A progress report keeps the hold; the end of the job releases it.
    host.service().updateAsyncJob(job.jobId, "running", "Half way");
    EXPECT_EQ(renamePattern("SNARES", false), refused);

    job.gesture.finish();
    host.service().updateAsyncJob(job.jobId, "succeeded", "Done");
    EXPECT_EQ(renamePattern("SNARES", false), "no error");
    EXPECT_EQ(patternName(), "SNARES");
}

TEST_F(McpEditGuardTest, AProjectEditWhileAnotherGestureIsOpenIsRefusedBeforeAnyChange)
{
    auto job = host.service().beginAsyncJob("NORMALIZE SAMPLE for GROUP A PAD 1", "normalize_pad", "GROUP A PAD 1");
    // Read after the job has begun, so that only a change made by the refused edit could move the
    // number.
    const auto generation = host.session().getModelGeneration();

    bool editRan = false;
    EXPECT_EQ(messageOf([&] {
                  desktop::runInUndoGesture(host.service().beginProjectEdit("Change TEMPO"), [&] { editRan = true; });
              }),
              refused);
    EXPECT_FALSE(editRan);
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    // Closes the gesture the job still holds; this job makes no change and needs no step.
    job.gesture.cancel();
}

} // namespace
} // namespace nolk::mcp::test
