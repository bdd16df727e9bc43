#pragma once

#include "audio/samples/LalalAiStemSeparationService.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <thread>

namespace nolk::desktop
{

// Deletes uploaded sources at the stem service after their stems were imported, one at a time
// on a worker thread of its own. A request while one runs waits in a queue behind it, so the
// message thread never waits for the network; a finished drain thread is only released. A
// failure is logged, never shown: the stems stay loaded either way.
class DesktopLalalSourceDeletes
{
public:
    using DeleteResult = audio::LalalAiStemSeparationService::DeleteResult;

    struct Ports
    {
        // Runs on the worker: asks the service to delete one source.
        std::function<DeleteResult(const juce::String& apiKey, const juce::String& sourceId)> deleteSource;
        // Hands a call to the message thread (by default juce::MessageManager::callAsync).
        std::function<void(std::function<void()>)> postToMessageThread;
        // One log line (by default juce::Logger).
        std::function<void(const juce::String&)> log;
    };

    explicit DesktopLalalSourceDeletes(Ports ports);
    // Queued deletes are dropped; one in flight ends on its own without reporting back.
    ~DesktopLalalSourceDeletes();

    DesktopLalalSourceDeletes(const DesktopLalalSourceDeletes&) = delete;
    DesktopLalalSourceDeletes& operator=(const DesktopLalalSourceDeletes&) = delete;

    // Message thread. A blank source id does nothing.
    void deleteLalalSourceAfterSuccessfulImport(const juce::String& apiKey, const juce::String& sourceId);
    // Message thread: the result of one delete.
    void finishLalalSourceDelete(const DeleteResult& result);

    // Deletes waiting or running (message thread).
    int pendingCount() const;

private:
    struct Shared;
    void startDrainThread();

    Ports ports;
    std::shared_ptr<Shared> shared;
    std::thread drainThread;
};

} // namespace nolk::desktop
