#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace nolk::domain
{

// A value of T whose copies share one immutable storage until one of them is changed: the
// change first gives that copy storage of its own. So a copy of a large model (an undo step,
// a save) costs what the copies later change, not what they hold, and still behaves as a deep
// copy. A moved-from holder reads as a default T.
//
// Whoever changes a value through `mutate()` must finish with the reference before the holder
// is copied: a reference kept across a copy would change both.
template <typename T>
class CopyOnWrite
{
public:
    CopyOnWrite() = default;
    CopyOnWrite(T value) : storage(std::make_shared<T>(std::move(value))) {} // NOLINT: a value converts

    const T& get() const noexcept { return storage != nullptr ? *storage : empty(); }
    operator const T&() const noexcept { return get(); } // NOLINT: reads as the value

    // The value to change in place: storage of this holder's own, copied first when shared.
    T& mutate()
    {
        if (storage == nullptr)
            storage = std::make_shared<T>();
        else if (storage.use_count() != 1)
            storage = std::make_shared<T>(*storage);
        else
            // The last other holder may have been dropped on another thread just now: its reads
            // of the storage come before this change.
            std::atomic_thread_fence(std::memory_order_acquire);
        return *storage;
    }

    CopyOnWrite& operator=(T value)
    {
        if (storage != nullptr && storage.use_count() == 1)
        {
            std::atomic_thread_fence(std::memory_order_acquire);
            *storage = std::move(value);
        }
        else
            storage = std::make_shared<T>(std::move(value));
        return *this;
    }

    // Whether both read the very same storage (so they are equal without a look inside).
    bool sharesStorageWith(const CopyOnWrite& other) const noexcept
    {
        return storage != nullptr && storage == other.storage;
    }

    friend bool operator==(const CopyOnWrite& a, const CopyOnWrite& b)
    {
        return a.sharesStorageWith(b) || a.get() == b.get();
    }

private:
    static const T& empty() noexcept
    {
        static const T value {};
        return value;
    }

    std::shared_ptr<T> storage;
};

} // namespace nolk::domain
