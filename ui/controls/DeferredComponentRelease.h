#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace nolk::ui
{

// Components a list replaced, kept alive until the message loop runs again. A row whose own
// click handler rebuilt its list (a removal, a load, a folder opened) returns into a live,
// detached object instead of freed memory; the framework and the row may still touch it on
// their way out of the handler. Message thread only.
class DeferredComponentRelease final : private juce::AsyncUpdater
{
public:
    DeferredComponentRelease() = default;
    ~DeferredComponentRelease() override;

    DeferredComponentRelease(const DeferredComponentRelease&) = delete;
    DeferredComponentRelease& operator=(const DeferredComponentRelease&) = delete;

    // Takes every component out of the list: each leaves its parent and is freed after the
    // message being handled now. The list is left empty.
    template <typename ComponentType>
    void release(std::vector<std::unique_ptr<ComponentType>>& components)
    {
        // Taken first: leaving a parent may run handlers that rebuild the same list again.
        auto taken = std::move(components);
        components.clear();
        for (auto& component : taken)
            release(std::unique_ptr<juce::Component>(std::move(component)));
    }
    void release(std::unique_ptr<juce::Component> component);

    // Freed at once: the owner's destructor, where no handler of its rows can be running.
    void releaseNow();
    std::size_t pendingCount() const noexcept { return pending.size(); }

private:
    void handleAsyncUpdate() override;

    std::vector<std::unique_ptr<juce::Component>> pending;
};

} // namespace nolk::ui
