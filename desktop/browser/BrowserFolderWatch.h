#pragma once

#include "desktop/browser/BrowserEntryListing.h"
#include "platform/JoiningThreadPool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace nolk::desktop
{

// Keeps the BROWSER's listing of a folder as the folder is while the page shows: when watching
// starts and then every second, a worker reads the folder (one from outside may be large or on
// a slow disk, so never on the message thread), and only when what it holds differs from what
// the page shows does the page get the new content, on the message thread. One read at a time.
class BrowserFolderWatch final : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 1000;

    // Gets the content a read found for the watched folder when it differs from the shown one.
    using ContentChanged = std::function<void(BrowserFolderContent content)>;

    explicit BrowserFolderWatch(ContentChanged onContentChanged);
    ~BrowserFolderWatch() override;

    BrowserFolderWatch(const BrowserFolderWatch&) = delete;
    BrowserFolderWatch& operator=(const BrowserFolderWatch&) = delete;

    // The folder the page lists and what the page shows of it; an empty folder watches nothing.
    // A read already under way for what was shown before is dropped when it returns.
    void watch(const juce::File& folder, BrowserFolderContent shown);
    // Reads while active only; becoming active reads at once.
    void setActive(bool active);

private:
    void timerCallback() override;
    void startRead();
    void finishRead(std::uint64_t generation, BrowserFolderContent found);

    ContentChanged onContentChanged;
    juce::File folder;
    std::shared_ptr<const BrowserFolderContent> shown = std::make_shared<BrowserFolderContent>();
    std::uint64_t generation = 0;
    bool active = false;
    bool reading = false;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    platform::JoiningThreadPool reader { 1, "Nolk Studio browser folder watch" };
};

} // namespace nolk::desktop
