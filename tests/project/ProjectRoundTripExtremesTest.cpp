// A package that loads saves into one that loads again to the same project: every number a
// stored project holds, set to each extreme of the number types (the largest double, the
// smallest subnormal, 0.30000000000000004, -0.0, the 32- and 64-bit limits), and every text
// set to control characters and U+0000, is read, written, and read back alike.
#include "project/ProjectValidator.h"
#include "tests/project/JsonTestSupport.h"
#include "tests/project/ProjectTestModels.h"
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
// One step from a value to a member (by name) or an element (by index).
struct JsonPathStep
{
    juce::Identifier key;
    int index = -1;
};
using JsonPath = std::vector<JsonPathStep>;

std::string describe(const JsonPath& path)
{
    std::string text;
    for (const auto& step : path)
        text += step.index >= 0 ? "[" + std::to_string(step.index) + "]" : "/" + step.key.toString().toStdString();
    return text;
}

void collectLeaves(const juce::var& value, JsonPath& path, std::vector<JsonPath>& numbers, std::vector<JsonPath>& texts)
{
    if (const auto* elements = value.getArray())
    {
        for (int index = 0; index < elements->size(); ++index)
        {
            path.push_back({ {}, index });
            collectLeaves(elements->getReference(index), path, numbers, texts);
            path.pop_back();
        }
    }
    else if (auto* object = value.getDynamicObject())
    {
        for (const auto& member : object->getProperties())
        {
            path.push_back({ member.name, -1 });
            collectLeaves(member.value, path, numbers, texts);
            path.pop_back();
        }
    }
    else if (value.isInt() || value.isInt64() || value.isDouble())
        numbers.push_back(path);
    else if (value.isString())
        texts.push_back(path);
}

// The value at `path`, or null when the document has none there.
juce::var* valueAt(juce::var& root, const JsonPath& path)
{
    auto* value = &root;
    for (const auto& step : path)
    {
        if (step.index >= 0)
        {
            auto* elements = value->getArray();
            if (elements == nullptr || step.index >= elements->size())
                return nullptr;
            value = &elements->getReference(step.index);
        }
        else
        {
            auto* object = value->getDynamicObject();
            if (object == nullptr || ! object->hasProperty(step.key))
                return nullptr;
            value = object->getProperties().getVarPointer(step.key);
        }
    }
    return value;
}

// The stored document `base` with the value at `path` written as `token`, the literal text a
// file would hold (so the test depends on no writer for what it feeds in).
std::string documentWithToken(juce::var& base, const JsonPath& path, const std::string& token)
{
    static const std::string marker = "@@token@@";
    auto* leaf = valueAt(base, path);
    const auto original = *leaf;
    *leaf = juce::String(marker);
    auto text = writeSingleLineJson(base);
    *leaf = original;
    const auto quotedMarker = "\"" + marker + "\"";
    return text.replace(text.find(quotedMarker), quotedMarker.size(), token);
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
        JsonPath path;
        collectLeaves(base, path, numberPaths, textPaths);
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
    std::vector<JsonPath> numberPaths;
    std::vector<JsonPath> textPaths;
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
    ASSERT_GT(numberPaths.size(), 100u) << "the project holds numbers of every kind";
    int loaded = 0;

    for (const auto& path : numberPaths)
    {
        for (const auto& token : extremes)
        {
            const auto saved = expectSaveLoadsAlike(documentWithToken(base, path, token), describe(path) + " = " + token);
            if (! saved)
                continue;
            ++loaded;

            // A value the reader kept (rather than clamped or replaced) is kept exactly.
            auto savedTree = parseJsonValue(*saved);
            const auto* kept = valueAt(savedTree, path);
            if (kept == nullptr || kept->isDouble() != isRealToken(token) || ! (kept->isDouble() || kept->isInt() || kept->isInt64()))
                continue;
            const auto expected = parseJsonValue("[" + token + "]")[0];
            const auto value = static_cast<double>(*kept);
            const auto wanted = static_cast<double>(expected);
            if (std::abs(value - wanted) > 1e-9 * std::max(std::abs(value), std::abs(wanted)))
                continue;
            if (kept->isDouble())
                EXPECT_EQ(value, wanted) << describe(path) << " = " << token;
            else
                EXPECT_EQ(static_cast<juce::int64>(*kept), static_cast<juce::int64>(expected)) << describe(path);
        }
    }

    EXPECT_GT(loaded, static_cast<int>(numberPaths.size() * extremes.size() / 2)) << "most documents load";
}

TEST_F(ProjectRoundTripExtremesTest, EveryTextWithControlCharactersAndNulLoadsIntoAProjectWhoseSaveLoadsTheSame)
{
    const std::string token = R"("A\u0000B\u0007C\u001f\u007f\"\\\/\ud83e\udd41 \u00e9")";
    const auto expected = juce::String::fromUTF8("A\xef\xbf\xbd" "B\x07" "C\x1f\x7f\"\\/\xf0\x9f\xa5\x81 \xc3\xa9");
    ASSERT_GT(textPaths.size(), 30u);

    for (const auto& path : textPaths)
    {
        const auto saved = expectSaveLoadsAlike(documentWithToken(base, path, token), describe(path));
        if (! saved)
            continue;

        auto savedTree = parseJsonValue(*saved);
        if (const auto* kept = valueAt(savedTree, path); kept != nullptr && kept->toString().startsWith("A"))
            EXPECT_EQ(kept->toString(), expected) << describe(path);
    }
}
} // namespace
