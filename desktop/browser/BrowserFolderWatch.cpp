#include "desktop/browser/BrowserFolderWatch.h"

namespace nolk::desktop
{

BrowserFolderWatch::BrowserFolderWatch(ContentChanged onContentChangedToUse)
    : onContentChanged(std::move(onContentChangedToUse))
{
}

BrowserFolderWatch::~BrowserFolderWatch()
{
    stopTimer();
    // A read still running finds the flag cleared and posts nothing that reaches this object.
    alive->store(false);
    reader.removeAllJobs(true, -1);
}

void BrowserFolderWatch::watch(const juce::File& folderToWatch, BrowserFolderContent shownContent)
{
    folder = folderToWatch;
    shown = std::make_shared<BrowserFolderContent>(std::move(shownContent));
    ++generation;
}

void BrowserFolderWatch::setActive(bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    if (!active)
    {
        stopTimer();
        return;
    }
    startRead();
    startTimer(pollIntervalMs);
}

void BrowserFolderWatch::timerCallback()
{
    startRead();
}

void BrowserFolderWatch::startRead()
{
    if (reading || folder == juce::File())
        return;
    reading = true;
    reader.addJob([watched = folder, before = shown, readFor = generation, flag = alive, self = this] {
        auto found = BrowserEntryListing::readFolder(watched, [] {
            const auto* job = platform::JoiningThreadPool::currentJob();
            return job != nullptr && job->shouldExit();
        });
        // Compared here, so an unchanged folder costs the message thread nothing.
        const bool changed = !(found == *before);
        juce::MessageManager::callAsync([flag, self, readFor, changed, found = std::move(found)]() mutable {
            if (!flag->load())
                return;
            self->reading = false;
            if (changed)
                self->finishRead(readFor, std::move(found));
        });
    });
}

void BrowserFolderWatch::finishRead(std::uint64_t readFor, BrowserFolderContent found)
{
    // What the page shows changed while the read ran: the next read compares with that.
    if (readFor != generation || !active)
        return;
    if (onContentChanged)
        onContentChanged(std::move(found));
}

} // namespace nolk::desktop
