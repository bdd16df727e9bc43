/*
 * Checks what a listener list does when a callback edits it in the middle of a pass, by appending
 * each called listener's name to a string and comparing the result.
 */
#include "runtime/OrderedListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nolk::runtime
{
namespace
{
struct NamedListener
{
    std::string name;
    std::function<void()> whenCalled;
};
} // namespace

TEST(OrderedListenerList, APassCallsInRegistrationOrderAndSeesRemovalsButNotAdditions)
{
    OrderedListenerList<NamedListener> list;
    std::string calls;
    NamedListener first { "a", {} };
    NamedListener second { "b", {} };
    NamedListener third { "c", {} };
    NamedListener late { "d", {} };
    first.whenCalled = [&] {
        list.remove(second);
        list.add(late);
    };
    list.add(first);
    list.add(second);
    list.add(third);
    // The repeated add must be ignored, or the first pass would end with a second a.
    list.add(first);

    const auto pass = [&] {
        calls.clear();
        list.call([&](NamedListener& listener) {
            calls += listener.name;
            if (listener.whenCalled)
                listener.whenCalled();
        });
    };
    pass();
    EXPECT_EQ(calls, "ac");
    // The callback of a runs again, so removing the absent b and re-adding d must not disturb the
    // order.
    pass();
    EXPECT_EQ(calls, "acd");
}

} // namespace nolk::runtime
