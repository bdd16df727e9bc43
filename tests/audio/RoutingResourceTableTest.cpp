#include "audio/engine/RoutingResourceTable.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace nolk::audio
{
namespace
{

constexpr std::size_t indexCount = 8;

// A resource that knows which index it was made for and counts the living ones.
struct Resource
{
    explicit Resource(std::size_t madeFor, int& alive) : index(madeFor), living(alive) { ++living; }
    ~Resource() { --living; }
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    std::size_t index;
    int& living;
};

using Table = RoutingResourceTable<Resource, indexCount>;
using Needs = Table::Needs;

Needs needsOf(std::initializer_list<std::size_t> indices)
{
    Needs needs;
    for (const auto index : indices)
        needs.set(index);
    return needs;
}

std::size_t countOf(const std::array<std::unique_ptr<Resource>, indexCount>& resources)
{
    std::size_t count = 0;
    for (const auto& resource : resources)
        count += resource != nullptr ? 1 : 0;
    return count;
}

// The publisher and the audio side of one table, with numbered publications into deliveries
// that stand for the handover's slots.
class RoutingResourceTableTest : public ::testing::Test
{
protected:
    std::uint64_t deliver(Table::Delivery& delivery, Needs needs)
    {
        ++publications;
        table.deliver(delivery, needs, publications, taken,
                      [this](std::size_t index) { return std::make_unique<Resource>(index, alive); });
        return publications;
    }

    // The audio side takes a publication, as the engine does: nothing allocated or freed.
    Needs take(Table::Delivery& delivery, std::uint64_t publication)
    {
        nolk::test::AllocationCounter counter;
        const auto changed = table.adopt(delivery);
        EXPECT_EQ(counter.allocations() + counter.deallocations(), 0u);
        taken = publication;
        return changed;
    }

    Needs held() const
    {
        Needs result;
        for (std::size_t index = 0; index < indexCount; ++index)
            if (auto* resource = table.get(index); resource != nullptr)
            {
                EXPECT_EQ(resource->index, index);
                result.set(index);
            }
        return result;
    }

    int alive { 0 };
    std::uint64_t publications { 0 };
    std::uint64_t taken { 0 };
    Table table;
    Table::Delivery first, second, third;
};

// What the audio side lacks travels with the publication; what it surely holds does not, and
// what the routing no longer needs goes back in the slot, freed when the slot is written again.
TEST_F(RoutingResourceTableTest, CarriesWhatIsMissingAndTakesBackWhatIsNoLongerNeeded)
{
    auto publication = deliver(first, needsOf({ 1, 2 }));
    EXPECT_EQ(countOf(first.offered), 2u);
    EXPECT_EQ(take(first, publication), needsOf({ 1, 2 }));
    EXPECT_EQ(held(), needsOf({ 1, 2 }));
    EXPECT_EQ(countOf(first.offered), 0u);

    publication = deliver(second, needsOf({ 2, 5 }));
    EXPECT_EQ(countOf(second.offered), 1u) << "only the new index";
    EXPECT_EQ(take(second, publication), needsOf({ 1, 5 }));
    EXPECT_EQ(held(), needsOf({ 2, 5 }));
    EXPECT_EQ(countOf(second.returned), 1u);
    EXPECT_EQ(alive, 3) << "given back, not yet freed";

    deliver(second, needsOf({ 2, 5 }));
    EXPECT_EQ(countOf(second.offered), 0u);
    EXPECT_EQ(alive, 2) << "freed when the slot was written again";
}

// A publication the audio side never takes keeps what it carried in its slot: the next one
// carries its own, and the skipped slot frees its copies when written again.
TEST_F(RoutingResourceTableTest, ASkippedPublicationsResourcesAreCarriedAgainAndFreedWithItsSlot)
{
    deliver(first, needsOf({ 3 }));
    const auto publication = deliver(second, needsOf({ 3, 4 }));
    EXPECT_EQ(countOf(second.offered), 2u);
    take(second, publication);
    EXPECT_EQ(held(), needsOf({ 3, 4 }));
    EXPECT_EQ(alive, 3);

    deliver(first, needsOf({ 3, 4 }));
    EXPECT_EQ(countOf(first.offered), 0u) << "held for sure now";
    EXPECT_EQ(alive, 2);
}

// A resource the audio side still holds, but is asked to give back by a publication it has not
// taken yet, is carried by every later publication that needs it. Whichever way the audio side
// goes through the publications, it ends holding exactly what the last one needs.
TEST_F(RoutingResourceTableTest, AResourceAPendingPublicationGivesBackIsCarriedAgain)
{
    for (const bool takesTheMiddleOne : { true, false })
    {
        SCOPED_TRACE(takesTheMiddleOne ? "takes every publication" : "skips the one without it");
        table.rebuild(needsOf({ 6 }), [this](std::size_t index) { return std::make_unique<Resource>(index, alive); });
        taken = publications;

        const auto without = deliver(first, needsOf({}));
        const auto with = deliver(second, needsOf({ 6 }));
        EXPECT_EQ(countOf(second.offered), 1u);
        if (takesTheMiddleOne)
        {
            take(first, without);
            EXPECT_EQ(held(), needsOf({}));
        }
        take(second, with);
        EXPECT_EQ(held(), needsOf({ 6 }));
        EXPECT_EQ(countOf(second.offered), takesTheMiddleOne ? 0u : 1u) << "a copy it already had stays in the slot";
        Table::empty(first);
        Table::empty(second);
        EXPECT_EQ(alive, 1);
    }
}

// An index whose kind changes gets a resource of the new kind, the old one goes back in the
// slot, and a publication the audio side skipped cannot leave it holding the wrong kind.
TEST_F(RoutingResourceTableTest, AKindChangeBringsANewResourceAndGivesTheOldOneBack)
{
    const auto deliverKinds = [this](Table::Delivery& delivery, Needs needs, std::uint8_t kindOfTwo) {
        Table::Kinds kinds {};
        kinds[2] = kindOfTwo;
        ++publications;
        table.deliver(delivery, needs, kinds, publications, taken,
                      [this](std::size_t index) { return std::make_unique<Resource>(index, alive); });
        return publications;
    };

    auto publication = deliverKinds(first, needsOf({ 2 }), 1);
    take(first, publication);
    auto* original = table.get(2);
    ASSERT_NE(original, nullptr);

    publication = deliverKinds(second, needsOf({ 2 }), 4);
    EXPECT_EQ(countOf(second.offered), 1u);
    EXPECT_EQ(take(second, publication), needsOf({ 2 }));
    EXPECT_NE(table.get(2), original);
    EXPECT_EQ(countOf(second.returned), 1u) << "the old kind goes back";

    publication = deliverKinds(third, needsOf({ 2 }), 4);
    EXPECT_EQ(countOf(third.offered), 0u) << "held for sure";

    // Back to kind 1 and again to 4 before the audio side takes either: the last one carries.
    deliverKinds(first, needsOf({ 2 }), 1);
    publication = deliverKinds(second, needsOf({ 2 }), 4);
    EXPECT_EQ(countOf(second.offered), 1u);
    auto* held = table.get(2);
    take(second, publication);
    EXPECT_EQ(table.get(2), held) << "already of kind 4: the copy stays in the slot";
}

// A rebuild, made while nothing renders, voids every delivery made before it.
TEST_F(RoutingResourceTableTest, ARebuildVoidsEarlierDeliveries)
{
    const auto publication = deliver(first, needsOf({}));
    table.rebuild(needsOf({ 0, 7 }), [this](std::size_t index) { return std::make_unique<Resource>(index, alive); });
    EXPECT_EQ(take(first, publication), needsOf({}));
    EXPECT_EQ(held(), needsOf({ 0, 7 }));
    EXPECT_EQ(countOf(first.returned), 0u);

    Table::Delivery nothing;
    EXPECT_EQ(take(nothing, publication), needsOf({})) << "an empty delivery changes nothing";
    EXPECT_EQ(held(), needsOf({ 0, 7 }));
}

} // namespace
} // namespace nolk::audio
