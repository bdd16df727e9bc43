/*
 * Checks that page ids survive being stored and read back, that reading them is lenient about case
 * and outer blanks, and that values outside the enum get the PADS title and id.
 */
#include "ui/pages/DesktopPages.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{

TEST(DesktopPagesTest, PoolIsStoredAsSongAndEveryIdReadsBack)
{
    EXPECT_EQ(pageId(Page::POOL), "song");
    EXPECT_EQ(pageId(Page::SEQUENCE), "sequence");
    for (const auto& info : pages)
        EXPECT_EQ(pageFromId(pageId(info.page)), info.page) << info.title;

    // 8 and -1 lie just past either end of the page values.
    EXPECT_EQ(pageTitle(static_cast<Page>(8)), "PADS");
    EXPECT_EQ(pageTitle(static_cast<Page>(-1)), "PADS");
    EXPECT_EQ(pageId(static_cast<Page>(8)), "pads");
    EXPECT_EQ(pageTitle(Page::BROWSER), "BROWSER");
}

// POOL reads back from its title as well as from its stored id "song". Blanks are dropped only at
// the ends, so "po ol" matches nothing.
TEST(DesktopPagesTest, IdsAreReadTrimmedAndInAnyCase)
{
    const std::vector<std::pair<const char*, std::optional<Page>>> table {
        { " POOL ", Page::POOL },  { "pool", Page::POOL },     { "song", Page::POOL }, { " Song ", Page::POOL },
        { "STEPS", Page::STEPS },  { "\tmixer\n", Page::MIXER }, { "pads2", std::nullopt }, { "", std::nullopt },
        { "po ol", std::nullopt },
    };
    for (const auto& [text, page] : table)
        EXPECT_EQ(pageFromId(text), page) << text;
}

} // namespace
} // namespace nolk::desktop
