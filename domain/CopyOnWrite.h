#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace nolk::domain
{

// A value of T that can share one immutable storage with other holders of an equal value, by
// an explicit `shareIfEqual` or `shareWith` (an undo step sharing what it did not change with
// the step before it). A copy is deep, as a plain member's would be, so that a model copied the
// usual way shares nothing and references into it stay where they are; a holder that does
// share gets storage of its own before it changes. A moved-from holder reads as a default T.
template <typename T>
class CopyOnWrite
{
public:
    CopyOnWrite() = default;
    CopyOnWrite(T value) : storage(std::make_shared<T>(std::move(value))) {} // NOLINT: a value converts
    CopyOnWrite(const CopyOnWrite& other) : storage(other.storage != nullptr ? std::make_shared<T>(*other.storage) : nullptr) {}
    CopyOnWrite& operator=(const CopyOnWrite& other)
    {
        if (this != &other)
            *this = other.get();
        return *this;
    }
    CopyOnWrite(CopyOnWrite&&) noexcept = default;
    // Into storage of this holder's own, the value changes in place, as a plain member's would:
    // pointers into it (a pad's sample) stay valid.
    CopyOnWrite& operator=(CopyOnWrite&& other)
    {
        if (this == &other)
            return *this;
        if (storage == nullptr || storage.use_count() != 1 || other.storage == nullptr)
            storage = std::move(other.storage);
        else if (other.storage.use_count() == 1)
            *storage = std::move(*other.storage);
        else
            *storage = *other.storage;
        return *this;
    }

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

    // Reads `other`'s storage from now on.
    void shareWith(const CopyOnWrite& other) noexcept { storage = other.storage; }
    // The same when both hold equal values; true when they share.
    bool shareIfEqual(const CopyOnWrite& other)
    {
        if (other.storage == nullptr)
            return false;
        if (storage != other.storage && ! (get() == other.get()))
            return false;
        storage = other.storage;
        return true;
    }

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
