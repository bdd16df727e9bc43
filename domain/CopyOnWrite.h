#pragma once

#include "domain/ContentRevision.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace nolk::domain
{

// A value of T in storage of its own, which copies kept for long (undo steps) may share: a
// kept copy (`copySharingWith`) takes the storage of an earlier copy that holds the same
// content, by content revision, instead of copying it. The live model shares nothing: a copy
// is deep, and assignments change the value in place, as a plain member's would, so pointers
// and references into the value stay valid across a copy, a save or a snapshot. A holder that
// does share gets storage of its own before it changes. A moved-from holder reads as a default
// T.
template <typename T>
class CopyOnWrite
{
public:
    CopyOnWrite() = default;
    CopyOnWrite(T value) : storage(std::make_shared<T>(std::move(value))) {} // NOLINT: a value converts
    CopyOnWrite(const CopyOnWrite& other)
        : storage(other.storage != nullptr ? std::make_shared<T>(*other.storage) : nullptr), revision(other.revision)
    {
    }
    CopyOnWrite(CopyOnWrite&& other) noexcept = default;

    CopyOnWrite& operator=(const CopyOnWrite& other)
    {
        if (this != &other)
        {
            assign(other.get());
            revision = other.revision;
        }
        return *this;
    }

    CopyOnWrite& operator=(CopyOnWrite&& other)
    {
        if (this == &other)
            return *this;
        if (ownsStorage() && other.storage != nullptr && other.storage.use_count() == 1)
        {
            *storage = std::move(*other.storage);
            revision = std::move(other.revision);
        }
        else if (ownsStorage())
        {
            // `other` shares its storage, which must stay as it is.
            *storage = other.get();
            revision = other.revision;
        }
        else
        {
            storage = std::move(other.storage);
            revision = std::move(other.revision);
        }
        return *this;
    }

    CopyOnWrite& operator=(T value)
    {
        if (ownsStorage())
            *storage = std::move(value);
        else
            storage = std::make_shared<T>(std::move(value));
        revision.touch();
        return *this;
    }

    const T& get() const noexcept { return storage != nullptr ? *storage : empty(); }
    operator const T&() const noexcept { return get(); } // NOLINT: reads as the value

    // The value to change in place: storage of this holder's own, copied first when shared.
    // Changes the revision; a caller that keeps the reference and changes the value later
    // must call it again.
    T& mutate()
    {
        if (storage == nullptr)
            storage = std::make_shared<T>();
        else if (! ownsStorage())
            storage = std::make_shared<T>(*storage);
        revision.touch();
        return *storage;
    }

    const ContentRevision& contentRevision() const noexcept { return revision; }

    // A copy to keep: `earlier`'s storage when `earlier` holds this content (the same
    // revision), otherwise storage of its own with a copy of the value.
    CopyOnWrite copySharingWith(const CopyOnWrite* earlier) const
    {
        CopyOnWrite copy;
        if (earlier != nullptr && earlier->revision == revision)
            copy.storage = earlier->storage;
        else if (storage != nullptr)
            copy.storage = std::make_shared<T>(*storage);
        copy.revision = revision;
        return copy;
    }

private:
    // Storage no other holder reads.
    bool ownsStorage() const noexcept
    {
        if (storage == nullptr || storage.use_count() != 1)
            return false;
        // The last other holder may have been dropped on another thread just now: its reads of
        // the storage come before this holder changes it.
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    void assign(const T& value)
    {
        if (ownsStorage())
            *storage = value;
        else
            storage = std::make_shared<T>(value);
    }

    static const T& empty() noexcept
    {
        static const T value {};
        return value;
    }

    std::shared_ptr<T> storage;
    ContentRevision revision;
};

// A copy to keep of a list of models that tell when they hold the same content
// (`hasSameContentAs`, by content revisions) and make kept copies of their own
// (`copySharingWith`): the storage of `earlier` when it holds the same models, in the same order,
// unchanged; otherwise a list of its own whose every model shares what it can with the model of
// the same id in `earlier`. The list's own revision is not looked at, since its models are
// changed in place through references to them.
template <typename Model>
CopyOnWrite<std::vector<Model>> copySharingModelsWith(const CopyOnWrite<std::vector<Model>>& list,
                                                      const CopyOnWrite<std::vector<Model>>* earlier)
{
    const auto& models = list.get();
    const auto* earlierModels = earlier != nullptr ? &earlier->get() : nullptr;
    const auto sameContent = [](const Model& a, const Model& b) { return a.hasSameContentAs(b); };
    if (earlierModels != nullptr
        && std::equal(models.begin(), models.end(), earlierModels->begin(), earlierModels->end(), sameContent))
        return earlier->copySharingWith(earlier);

    std::vector<Model> copies;
    copies.reserve(models.size());
    for (std::size_t index = 0; index < models.size(); ++index)
    {
        const Model* counterpart = nullptr;
        if (earlierModels != nullptr)
        {
            if (index < earlierModels->size() && (*earlierModels)[index].id() == models[index].id())
                counterpart = &(*earlierModels)[index];
            else if (const auto found = std::find_if(earlierModels->begin(), earlierModels->end(),
                                                     [&](const Model& model) { return model.id() == models[index].id(); });
                     found != earlierModels->end())
                counterpart = &*found;
        }
        copies.push_back(models[index].copySharingWith(counterpart));
    }
    return CopyOnWrite<std::vector<Model>>(std::move(copies));
}

} // namespace nolk::domain
