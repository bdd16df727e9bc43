// The holders of the parts that undo steps keep: a change is made through the holder and renews
// its revision once made, so the next kept copy never mistakes it for the content an earlier
// kept copy holds; storage a kept copy shares is never changed, also by a live holder that took
// it over; and a list of models changed through a reference to it is kept by what its models
// say.
#include "domain/CopyOnWrite.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
TEST(CopyOnWriteTest, AChangeIsKeptByTheNextCopyAndNeverReachesAnEarlierOne)
{
    CopyOnWrite<std::vector<int>> live(std::vector<int> { 1, 2 });
    const auto* liveStorage = &live.get();
    const auto first = live.copySharingWith(nullptr);
    const auto same = live.copySharingWith(&first);
    EXPECT_EQ(&same.get(), &first.get()) << "unchanged: the kept storage is shared";

    // A change that throws after writing still renews the revision.
    EXPECT_THROW(live.change([](std::vector<int>& values) {
        values.push_back(3);
        throw std::runtime_error("refused halfway");
    }),
                 std::runtime_error);
    const auto afterThrow = live.copySharingWith(&same);
    EXPECT_EQ(afterThrow.get(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(first.get(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(&live.get(), liveStorage) << "the live value is changed in place";

    // A live holder that takes a kept copy's storage over (an undo moving a kept copy in)
    // changes storage of its own.
    auto restored = same.copySharingWith(&same);
    live = std::move(restored);
    EXPECT_EQ(live.change([](std::vector<int>& values) { return values.size(); }), 2u);
    live.change([](std::vector<int>& values) { values[0] = 9; });
    EXPECT_EQ(first.get(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(same.get(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(live.get(), (std::vector<int> { 9, 2 }));
}

// A model as the lists hold them: an id and a revision its setter renews.
class Named
{
public:
    Named(int id, std::string name) : identifier(id), text(std::move(name)) {}
    int id() const noexcept { return identifier; }
    const std::string& name() const noexcept { return text.get(); }
    void setName(std::string name) { text = std::move(name); }
    bool hasSameContentAs(const Named& other) const noexcept { return text.contentRevision() == other.text.contentRevision(); }
    Named copySharingWith(const Named* earlier) const { return Named(*this, earlier); }

private:
    Named(const Named& model, const Named* earlier)
        : identifier(model.identifier), text(model.text.copySharingWith(earlier != nullptr ? &earlier->text : nullptr))
    {
    }

    int identifier;
    CopyOnWrite<std::string> text;
};

TEST(CopyOnWriteTest, AListChangedThroughAReferenceIsKeptByWhatItsModelsSay)
{
    ModelList<Named> live(std::vector<Named> { { 1, "KICK" }, { 2, "SNARE" } });
    auto& models = live.edit();
    const auto first = live.copySharingWith(nullptr);
    EXPECT_EQ(&live.copySharingWith(&first).get(), &first.get());

    // Written through the reference taken before the kept copies.
    models[0].setName("BD");
    models.push_back({ 3, "HAT" });
    const auto next = live.copySharingWith(&first);
    ASSERT_EQ(next.get().size(), 3u);
    EXPECT_EQ(next.get()[0].name(), "BD");
    EXPECT_EQ(first.get()[0].name(), "KICK");
    EXPECT_EQ(first.get().size(), 2u);
    EXPECT_EQ(&next.get()[1].name(), &first.get()[1].name()) << "the unchanged model shares its part";

    // A copy of the list assigned back changes the live list in place.
    const auto* second = &models[1];
    live = next;
    EXPECT_EQ(&live.get(), &models);
    EXPECT_EQ(&live.get()[1], second);
    EXPECT_EQ(live.get()[2].name(), "HAT");
}
} // namespace
