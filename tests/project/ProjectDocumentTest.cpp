/*
 * Checks the value types that carry a project and the outcome of an operation on it, together with
 * the table of failure texts. The helper expectDefaultMobileProject states what an untouched
 * result must hold; the default result and each failure built from the table are both held against
 * it. The parameterised suite runs its body once per table row, while the plain tests that share
 * its name look at the table as a whole and at failures made without a row.
 */
#include "project/AssetHash.h"
#include "project/AssetReference.h"
#include "project/ProjectDocument.h"
#include "project/ProjectOperationFailures.h"
#include "project/ProjectOperationResult.h"
#include "project/ValidationIssue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace nolk::project
{
// Names the failure in test output.
inline void PrintTo(const ProjectFailure& kind, std::ostream* out) { *out << kind.code << ": " << kind.message; }
} // namespace nolk::project

using namespace nolk::project;
using nolk::domain::ProjectFormatVersion;
using nolk::domain::ProjectModel;

namespace
{
// Compares name, tempo, group names and pad counts with a freshly built default project; ids are
// not compared.
void expectDefaultMobileProject(const ProjectDocument& document)
{
    const auto expected = nolk::domain::createDefaultMobileProject();
    const auto& model = document.model();

    EXPECT_EQ(model.name(), expected.name());
    EXPECT_EQ(model.tempo(), expected.tempo());
    // A wrong group count must stop here, because the loop uses the same index on expected. ASSERT
    // leaves this helper only, so the calling test goes on.
    ASSERT_EQ(model.groups().size(), 4u);

    for (std::size_t index = 0; index < model.groups().size(); ++index)
    {
        EXPECT_EQ(model.groups()[index].name(), expected.groups()[index].name());
        EXPECT_EQ(model.groups()[index].padTracks().size(), 16u);
    }
}

TEST(ProjectDocumentTest, KeepsItsModelExactlyAsGiven)
{
    auto model = nolk::domain::createDefaultDesktopProject();
    model.setName("");
    // The right side is built in full before the assignment, so it can still read the id, target
    // and mix state of the model it replaces.
    model = ProjectModel(model.id(), "", 95.0, ProjectFormatVersion { 0, 3 }, model.activePlaybackTarget(), model.masterMixState(),
                         {}, {}, {}, {}, {});
    model.setSequencerStateJson("[]");

    // An empty name, a low format version and no groups are what a repairing constructor would be
    // likely to change, so they show that the document stores without repair.
    ProjectDocument document(std::move(model));

    EXPECT_EQ(document.model().name(), "");
    EXPECT_EQ(document.model().formatVersion(), (ProjectFormatVersion { 0, 3 }));
    EXPECT_EQ(document.model().tempo(), 95.0);
    EXPECT_TRUE(document.model().groups().empty());
    EXPECT_EQ(document.model().sequencerStateJson(), "[]");

    // The edit has to reach the stored project, so model() must hand out a reference and not a
    // copy.
    document.model().setName("EDITED");
    const auto copy = document;
    EXPECT_EQ(copy.model().name(), "EDITED");
}

TEST(ProjectOperationResultTest, DefaultIsAFailureWithEmptyTextsAndTheDefaultMobileProject)
{
    const ProjectOperationResult result;

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.operation.empty());
    EXPECT_TRUE(result.code.empty());
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.packageLocation, juce::File());
    EXPECT_EQ(result.outputFile, juce::File());
    expectDefaultMobileProject(result.document);
}

TEST(ProjectOperationResultTest, CopiesAndMovesEveryField)
{
    ProjectOperationResult original;
    original.ok = true;
    original.operation = "save";
    original.message = "Project package is valid.";
    original.warnings = { "First warning.", "Second warning." };
    original.packageLocation = juce::File("/tmp/Song.nolkstudio");
    original.outputFile = juce::File("/tmp/Song Export.nolkstudio");
    original.document.model().setName("SONG");

    const ProjectOperationResult copy(original);
    // The value passes through two copies, a move construction and a move assignment, and the end
    // of the chain is checked. The original is never moved from, so it can serve as the expected
    // value.
    ProjectOperationResult temporary(copy);
    ProjectOperationResult moved(std::move(temporary));
    ProjectOperationResult assigned;
    assigned = std::move(moved);

    EXPECT_TRUE(assigned.ok);
    EXPECT_EQ(assigned.operation, "save");
    EXPECT_EQ(assigned.message, "Project package is valid.");
    EXPECT_EQ(assigned.warnings, original.warnings);
    EXPECT_EQ(assigned.packageLocation, original.packageLocation);
    EXPECT_EQ(assigned.outputFile, original.outputFile);
    EXPECT_EQ(assigned.document.model().name(), "SONG");
}

TEST(AssetHashTest, OnlyAnEmptyHashIsInvalid)
{
    EXPECT_FALSE(AssetHash("").isValid());
    // One character is enough: validity does not ask for a digest length.
    EXPECT_TRUE(AssetHash("0").isValid());
    EXPECT_EQ(AssetHash("ab12").value(), "ab12");

    const AssetReference reference("assets/kick.wav", AssetHash("ab12"));
    EXPECT_EQ(reference.projectRelativePath(), "assets/kick.wav");
    EXPECT_EQ(reference.hash(), AssetHash("ab12"));
}

TEST(ValidationIssueTest, SeveritiesKeepTheirStoredCodes)
{
    // The numbers are pinned so that reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(ValidationSeverity::error), 0);
    EXPECT_EQ(static_cast<int>(ValidationSeverity::warning), 1);
    // An issue whose severity was never set counts as an error, not as a warning.
    EXPECT_EQ(ValidationIssue {}.severity, ValidationSeverity::error);
}

// Lower-case words joined by single hyphens, as in "package-promote-failed".
bool isLowerCaseHyphenatedWords(std::string_view code)
{
    // The empty test must come first, since front() and back() are undefined on an empty view.
    if (code.empty() || code.front() == '-' || code.back() == '-' || code.find("--") != std::string_view::npos)
        return false;

    return std::all_of(code.begin(), code.end(), [] (char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// The parameter is one row of the failure table, so a new row is tested without a change here.
class ProjectFailureTableTest : public testing::TestWithParam<ProjectFailure> {};

TEST_P(ProjectFailureTableTest, BuildsADefaultFailureWithTheTexts)
{
    const auto& kind = GetParam();
    EXPECT_TRUE(isLowerCaseHyphenatedWords(kind.code)) << kind.code;
    // ASSERT, because back() on an empty message is undefined.
    ASSERT_FALSE(kind.message.empty());
    EXPECT_EQ(kind.message.back(), '.');

    const auto result = failure(projectOperations::save, kind);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "save");
    EXPECT_EQ(result.code, kind.code);
    EXPECT_EQ(result.message, kind.message);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.packageLocation, juce::File());
    EXPECT_EQ(result.outputFile, juce::File());
    expectDefaultMobileProject(result.document);
}

INSTANTIATE_TEST_SUITE_P(AllFailures, ProjectFailureTableTest, testing::ValuesIn(projectFailures::all));

TEST(ProjectFailureTableTest, HoldsEveryCodeOnceWithItsAlternativeSentences)
{
    std::set<std::string_view> codes;
    std::set<std::string_view> messages;

    for (const auto& kind : projectFailures::all)
    {
        codes.insert(kind.code);
        messages.insert(kind.message);
    }

    EXPECT_EQ(codes.size(), 27u); // 32 sentences; archive-too-large has three, four codes two each
    // A set drops repeats, so equal sizes mean that no sentence occurs twice, even between rows
    // that share a code.
    EXPECT_EQ(messages.size(), projectFailures::all.size());
    // This code has no row because its message is not fixed: projectReadFailure takes the text
    // from its caller.
    EXPECT_EQ(codes.count(projectFailures::projectReadFailedCode), 0u);
}

TEST(ProjectFailureTableTest, ReadFailuresCarryTheErrorText)
{
    const auto result = projectReadFailure(projectOperations::load, "Invalid Nolk Studio project JSON.");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, "project-read-failed");
    EXPECT_EQ(result.message, "Invalid Nolk Studio project JSON.");

    // This form of failure() takes all three texts as given and needs no table row.
    const auto custom = failure("new", "operation-in-progress", "Busy.");
    EXPECT_EQ(custom.operation, "new");
    EXPECT_EQ(custom.code, "operation-in-progress");
    EXPECT_EQ(custom.message, "Busy.");
}

} // namespace
