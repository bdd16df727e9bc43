/*
 * Checks that the gate admits one operation at a time and refuses saves during an audio import,
 * leaving the refusal as the last result for a caller to report.
 */
#include "runtime/ProjectOperationGate.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{

TEST(ProjectOperationGate, RefusesASecondOperationUntilTheFirstFinishes)
{
    ProjectOperationGate gate;
    ASSERT_TRUE(gate.begin("save"));
    EXPECT_TRUE(gate.isInProgress());

    EXPECT_FALSE(gate.begin("load"));
    // The refused load takes over the last result, even though the save is the operation still
    // running.
    EXPECT_EQ(gate.lastResult().operation, "load");
    EXPECT_EQ(gate.lastResult().code, "operation-in-progress");
    EXPECT_TRUE(gate.isInProgress()) << "the refusal leaves the running operation alone";

    project::ProjectOperationResult saved;
    saved.ok = true;
    saved.operation = "save";
    gate.finish(saved);
    EXPECT_FALSE(gate.isInProgress());
    EXPECT_TRUE(gate.lastResult().ok);
    EXPECT_TRUE(gate.begin("load"));
}

TEST(ProjectOperationGate, RefusesSavesWhileAnAudioImportHoldsOn)
{
    ProjectOperationGate gate;
    EXPECT_FALSE(gate.refuseSaveWhileImporting());
    {
        // The hold lasts as long as this variable: leaving the block ends the import, and saves
        // are accepted again.
        const auto hold = gate.audioImportHold();
        EXPECT_TRUE(gate.isAudioImportInProgress());
        EXPECT_TRUE(gate.refuseSaveWhileImporting());
        EXPECT_EQ(gate.lastResult().code, "import-in-progress");
        EXPECT_FALSE(gate.isInProgress());
    }
    EXPECT_FALSE(gate.isAudioImportInProgress());
    EXPECT_FALSE(gate.refuseSaveWhileImporting());
}

} // namespace nolk::runtime
