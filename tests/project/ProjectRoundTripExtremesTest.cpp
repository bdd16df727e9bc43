// A package that loads saves into one that loads again to the same project: every number a
// stored project holds, set to each extreme of the number types (the largest double, the
// smallest subnormal, 0.30000000000000004, -0.0, the 32- and 64-bit limits), and every text
// set to control characters and U+0000, is read, written, and read back alike.
#include "project/ProjectValidator.h"
#include "tests/project/JsonTestSupport.h"
#include "tests/project/ProjectTestModels.h"
#include "tests/support/JsonLeafPaths.h"
#include "tests/support/StrictJsonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace nolk::project;
using nolk::project::test::everyKindProject;
using nolk::project::test::parseJsonValue;
using nolk::project::test::readDocument;
using nolk::project::test::writeDocument;

namespace
{
using nolk::test::describeJsonPath;
using nolk::test::jsonValueAt;

std::string documentWithToken(juce::var& base, const nolk::test::JsonPath& path, const std::string& token)
{
    return nolk::test::jsonTextWithTokenAt(base, path, token, [](const juce::var& root) { return writeSingleLineJson(root); });
}

class ProjectRoundTripExtremesTest : public testing::Test
{
protected:
    ProjectRoundTripExtremesTest()
    {
        auto project = everyKindProject();
        // Keep the document small: one pad in each of the groups that hold nothing else.
        for (std::size_t index = 1; index < project.groups().size(); ++index)
        {
            auto& pads = project.groups()[index].padTracks();
            pads.erase(pads.begin() + 1, pads.end());
        }
        base = parseJsonValue(writeDocument(project));
        leaves = nolk::test::jsonLeavesOf(base);
    }

    // Loads `text` as a stored package would be loaded; when it loads, its save must be JSON a
    // strict parser reads, must load again, save to the same text and be judged alike.
    // Returns the saved text, or nothing when the document was refused.
    std::optional<std::string> expectSaveLoadsAlike(const std::string& text, const std::string& what)
    {
        SCOPED_TRACE(what);
        std::optional<nolk::domain::ProjectModel> first;
        try
        {
            first = readDocument(text);
        }
        catch (const std::runtime_error& refusal)
        {
            EXPECT_STRNE(refusal.what(), "Invalid Nolk Studio project JSON.") << "valid JSON refused";
            return std::nullopt;
        }

        const auto saved = writeDocument(*first);
        EXPECT_EQ(nolk::test::strictJsonError(saved), "");
        try
        {
            const auto second = readDocument(saved);
            EXPECT_EQ(writeDocument(second), saved);
            EXPECT_EQ(validator.validate(ProjectDocument(second)), validator.validate(ProjectDocument(*first)));
        }
        catch (const std::runtime_error& refusal)
        {
            ADD_FAILURE() << "the saved project does not load: " << refusal.what();
        }
        return saved;
    }

    juce::var base;
    nolk::test::JsonLeaves leaves;
    ProjectValidator validator;
};

bool isRealToken(const std::string& token)
{
    return token.find_first_of(".e") != std::string::npos;
}

TEST_F(ProjectRoundTripExtremesTest, EveryNumberAtEachExtremeLoadsIntoAProjectWhoseSaveLoadsTheSame)
{
    const std::vector<std::string> extremes { "1.7976931348623157e308", "-1.7976931348623157e308", "5e-324",
                                              "-4.9406564584124654e-324", "2.2250738585072014e-308",
                                              "0.30000000000000004", "-0.0", "0", "-2147483648", "2147483647",
                                              "-9223372036854775808", "9223372036854775807", "4294967295",
                                              "123456789.12345679" };
    ASSERT_GT(leaves.numbers.size(), 100u) << "the project holds numbers of every kind";
    int loaded = 0;

    for (const auto& path : leaves.numbers)
    {
        for (const auto& token : extremes)
        {
            const auto saved = expectSaveLoadsAlike(documentWithToken(base, path, token), describeJsonPath(path) + " = " + token);
            if (! saved)
                continue;
            ++loaded;

            // A value the reader kept (rather than clamped or replaced) is kept exactly.
            auto savedTree = parseJsonValue(*saved);
            const auto* kept = jsonValueAt(savedTree, path);
            if (kept == nullptr || kept->isDouble() != isRealToken(token) || ! (kept->isDouble() || kept->isInt() || kept->isInt64()))
                continue;
            const auto expected = parseJsonValue("[" + token + "]")[0];
            const auto value = static_cast<double>(*kept);
            const auto wanted = static_cast<double>(expected);
            if (std::abs(value - wanted) > 1e-9 * std::max(std::abs(value), std::abs(wanted)))
                continue;
            if (kept->isDouble())
                EXPECT_EQ(value, wanted) << describeJsonPath(path) << " = " << token;
            else
                EXPECT_EQ(static_cast<juce::int64>(*kept), static_cast<juce::int64>(expected)) << describeJsonPath(path);
        }
    }

    EXPECT_GT(loaded, static_cast<int>(leaves.numbers.size() * extremes.size() / 2)) << "most documents load";
}

TEST_F(ProjectRoundTripExtremesTest, EveryTextWithControlCharactersAndNulLoadsIntoAProjectWhoseSaveLoadsTheSame)
{
    const std::string token = R"("A\u0000B\u0007C\u001f\u007f\"\\\/\ud83e\udd41 \u00e9")";
    const auto expected = juce::String::fromUTF8("A\xef\xbf\xbd" "B\x07" "C\x1f\x7f\"\\/\xf0\x9f\xa5\x81 \xc3\xa9");
    ASSERT_GT(leaves.texts.size(), 30u);

    for (const auto& path : leaves.texts)
    {
        const auto saved = expectSaveLoadsAlike(documentWithToken(base, path, token), describeJsonPath(path));
        if (! saved)
            continue;

        auto savedTree = parseJsonValue(*saved);
        if (const auto* kept = jsonValueAt(savedTree, path); kept != nullptr && kept->toString().startsWith("A"))
            EXPECT_EQ(kept->toString(), expected) << describeJsonPath(path);
    }
}
} // namespace
