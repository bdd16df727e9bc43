#pragma once

#include <algorithm>
#include <vector>

namespace nolk::runtime
{

// Listeners in registration order, each once. A pass works on a copy: a listener added during
// it waits for the next pass, and one removed during it is not called any more.
template <typename Listener>
class OrderedListenerList
{
public:
    void add(Listener& listener)
    {
        if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end())
            listeners.push_back(&listener);
    }

    void remove(Listener& listener)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), &listener), listeners.end());
    }

    template <typename Callback>
    void call(Callback&& callback) const
    {
        const auto pass = listeners;
        for (auto* listener : pass)
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
                callback(*listener);
    }

private:
    std::vector<Listener*> listeners;
};

} // namespace nolk::runtime
