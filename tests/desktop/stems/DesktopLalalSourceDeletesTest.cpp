#include "desktop/controller/stems/DesktopLalalSourceDeletes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace nolk::desktop
{
namespace
{

using DeleteResult = DesktopLalalSourceDeletes::DeleteResult;

// A service whose deletes wait until the test lets them go, and a message thread the test
// steps by hand.
class BlockingDeletes
{
public:
    DeleteResult deleteSource(const juce::String& sourceId)
    {
        std::unique_lock lock(mutex);
        started.push_back(sourceId);
        changed.notify_all();
        changed.wait(lock, [this, &sourceId] { return released.contains(sourceId); });
        return released[sourceId];
    }

    void release(const juce::String& sourceId, DeleteResult result)
    {
        const std::lock_guard lock(mutex);
        released[sourceId] = std::move(result);
        changed.notify_all();
    }

    // Waits (as a failure guard only) until this many deletes reached the service.
    bool waitForStarted(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this, count] { return started.size() >= count; });
    }

    void post(std::function<void()> call)
    {
        const std::lock_guard lock(mutex);
        posted.push_back(std::move(call));
        changed.notify_all();
    }

    // Runs the calls posted so far, waiting (as a guard) until at least `count` arrived.
    bool runPosted(std::size_t count)
    {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, std::chrono::seconds(30), [this, count] { return posted.size() >= count; }))
                return false;
            calls.swap(posted);
        }
        for (auto& call : calls)
            call();
        return true;
    }

    std::vector<juce::String> startedIds()
    {
        const std::lock_guard lock(mutex);
        return started;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<juce::String> started;
    std::map<juce::String, DeleteResult> released;
    std::deque<std::function<void()>> posted;
};

class LalalSourceDeletesTest : public ::testing::Test
{
protected:
    BlockingDeletes service;
    std::vector<juce::String> keysSeen;
    juce::StringArray logged;
    DesktopLalalSourceDeletes deletes { { [this](const juce::String& key, const juce::String& sourceId) {
                                             keysSeen.push_back(key);
                                             return service.deleteSource(sourceId);
                                         },
                                          [this](std::function<void()> call) { service.post(std::move(call)); },
                                          [this](const juce::String& line) { logged.add(line); } } };
};

TEST_F(LalalSourceDeletesTest, ADeleteBlockedAtTheServiceNeitherDelaysTheNextRequestNorTheMessageThread)
{
    deletes.deleteLalalSourceAfterSuccessfulImport("key", " source-1 ");
    ASSERT_TRUE(service.waitForStarted(1));
    // The first delete hangs in the network; the second request returns at once and waits.
    deletes.deleteLalalSourceAfterSuccessfulImport("key", "source-2");
    EXPECT_EQ(deletes.pendingCount(), 2);
    EXPECT_EQ(service.startedIds(), std::vector<juce::String> { "source-1" });

    service.release("source-1", { false, true, 0, "No connection to LALAL.AI." });
    service.release("source-2", { true, false, 200, {} });
    ASSERT_TRUE(service.runPosted(2));
    EXPECT_EQ(service.startedIds(), (std::vector<juce::String> { "source-1", "source-2" }));
    EXPECT_EQ(deletes.pendingCount(), 0);
    EXPECT_EQ(logged, juce::StringArray { "Nolk Studio LALAL.AI: remote source delete failed - No connection to LALAL.AI." });

    // After a drain has ended a new one starts.
    deletes.deleteLalalSourceAfterSuccessfulImport("key", "source-3");
    service.release("source-3", { false, false, 500, {} });
    ASSERT_TRUE(service.runPosted(1));
    EXPECT_EQ(logged[1], "Nolk Studio LALAL.AI: remote source delete failed");
}

TEST_F(LalalSourceDeletesTest, ABlankSourceIdDeletesNothing)
{
    deletes.deleteLalalSourceAfterSuccessfulImport("key", "  ");
    EXPECT_EQ(deletes.pendingCount(), 0);
    EXPECT_TRUE(service.startedIds().empty());
}

TEST(LalalSourceDeletes, GoingWhileADeleteHangsDoesNotWaitForIt)
{
    // The hanging worker holds the service; it must outlive the deletes object.
    auto service = std::make_shared<BlockingDeletes>();
    {
        DesktopLalalSourceDeletes deletes { { [service](const juce::String&, const juce::String& sourceId) {
                                                 return service->deleteSource(sourceId);
                                             },
                                              [service](std::function<void()> call) { service->post(std::move(call)); },
                                              [](const juce::String&) {} } };
        deletes.deleteLalalSourceAfterSuccessfulImport("key", "source-1");
        deletes.deleteLalalSourceAfterSuccessfulImport("key", "source-2");
        ASSERT_TRUE(service->waitForStarted(1));
    }
    // Reached while the delete still hangs; letting it go ends the worker on its own.
    service->release("source-1", { false, true, 0, "late" });
    service->release("source-2", { false, true, 0, "late" });
}

} // namespace
} // namespace nolk::desktop
