// Every project reader of JSON from outside refuses the texts that once crashed the parser
// behind the bounded pre-check: a project document, its sequencer state, a MIDI-mapping preset,
// the asset paths named in a document, and a package left by an interrupted save.
#include "LibraryTestSupport.h"
#include "project/JsonProjectSerializer.h"
#include "project/json/AssetPathsInJson.h"
#include "project/json/JsonDocumentText.h"
#include "tests/support/HostileJsonTexts.h"

namespace nolk::project::test
{
namespace
{
TEST(HostileJsonReadersTest, EveryReaderRefusesTheHostileTexts)
{
    for (const auto& [label, text] : nolk::test::hostileJsonTexts())
    {
        SCOPED_TRACE(label);
        EXPECT_FALSE(parseJsonObjectText(text).has_value());
        EXPECT_ANY_THROW(JsonProjectSerializer().deserialize(text));
        EXPECT_ANY_THROW(JsonProjectSerializer().deserializeMidiMappingPreset(text));
        EXPECT_FALSE(assetPathsNamedInJson(text).has_value());
    }
}

class HostileJsonPackageTest : public LibraryFixture
{
};

// A package whose project.json holds a hostile text is refused by the load and by the recovery
// of an interrupted save, and the library is left as it was.
TEST_F(HostileJsonPackageTest, APackageWithAHostileDocumentIsRefused)
{
    for (const auto& [label, text] : nolk::test::hostileJsonTexts())
    {
        SCOPED_TRACE(label);
        const auto package = savedPackage("Hostile");
        ASSERT_TRUE(writeBytes(package.getChildFile("project.json"), text));
        const auto before = snapshotTree(library());
        EXPECT_FALSE(service().loadPackage(package).ok);
        EXPECT_EQ(snapshotTree(library()), before);
        ASSERT_TRUE(package.deleteRecursively());
    }
}
} // namespace
} // namespace nolk::project::test
