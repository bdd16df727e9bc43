#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace nolk::link
{

// One state record that two threads change and a listener follows. A change is applied and
// the record copied under the lock; the listener gets the copy after the lock is left, on
// the thread that published, so it may read state() again without blocking.
template <typename State>
class NolkPublishedState
{
public:
    using Listener = std::function<void(State)>;

    // `listener` is read at each publication; it may be empty.
    explicit NolkPublishedState(const Listener& listener) : stateListener(listener) {}

    NolkPublishedState(const NolkPublishedState&) = delete;
    NolkPublishedState& operator=(const NolkPublishedState&) = delete;

    State state() const
    {
        const juce::ScopedLock scoped(lock);
        return current;
    }

    void publishCurrent() { deliver(state()); }

    void publish(const std::function<void(State&)>& change)
    {
        publishIf([&change](State& state) {
            change(state);
            return true;
        });
    }

    // Applies `change` under the lock; the listener hears of it only when it returns true.
    void publishIf(const std::function<bool(State&)>& change)
    {
        State copy;

        {
            const juce::ScopedLock scoped(lock);

            if (! change(current))
                return;

            copy = current;
        }

        deliver(std::move(copy));
    }

    // From now on changes are still applied, but the listener hears of none of them: its
    // owner is about to go. A listener call already under way finishes.
    void stopDelivering() noexcept { delivering.store(false); }

protected:
    // Changes the record without telling the listener.
    void changeQuietly(const std::function<void(State&)>& change)
    {
        const juce::ScopedLock scoped(lock);
        change(current);
    }

private:
    void deliver(State copy)
    {
        if (delivering.load() && stateListener)
            stateListener(std::move(copy));
    }

    const Listener& stateListener;
    std::atomic<bool> delivering { true };
    mutable juce::CriticalSection lock;
    State current;
};

} // namespace nolk::link
