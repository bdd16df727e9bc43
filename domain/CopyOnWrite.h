#pragma once

#include "domain/ContentRevision.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace nolk::domain
{

namespace detail
{
// A value of T in storage that copies kept for long (undo steps) may share. Shared storage is
// immutable: it is read through `std::shared_ptr<const T>`, and a holder that changes its value
// while another holder reads the same storage gets storage of its own first. Storage that no
// other holder reads is changed in place, so the live model's values keep their addresses.
// Copies are deep; a moved-from holder reads as a default T.
template <typename T>
class SharedStorage
{
public:
    SharedStorage() = default;
    explicit SharedStorage(T value) : storage(std::make_shared<T>(std::move(value))) {}
    SharedStorage(const SharedStorage& other) : storage(copyOf(other.storage)) {}
    SharedStorage(SharedStorage&& other) noexcept = default;

    SharedStorage& operator=(const SharedStorage& other)
    {
        if (this != &other)
            assign(other.get());
        return *this;
    }

    SharedStorage& operator=(SharedStorage&& other)
    {
        if (this == &other)
            return *this;
        if (ownsStorage() && other.storage != nullptr && other.storage.use_count() == 1)
            owned() = std::move(const_cast<T&>(*other.storage));
        else if (ownsStorage())
            // `other` shares its storage, which must stay as it is.
            owned() = other.get();
        else
            storage = std::move(other.storage);
        return *this;
    }

    // Copy-assigned in place when owned, so that the elements of a list keep their addresses.
    void assign(const T& value)
    {
        if (ownsStorage())
            owned() = value;
        else
            storage = std::make_shared<T>(value);
    }

    void assign(T&& value)
    {
        if (ownsStorage())
            owned() = std::move(value);
        else
            storage = std::make_shared<T>(std::move(value));
    }

    const T& get() const noexcept { return storage != nullptr ? *storage : empty(); }

    // The value to change: storage of this holder's own, copied first when shared.
    T& own()
    {
        if (storage == nullptr)
            storage = std::make_shared<T>();
        else if (! ownsStorage())
            storage = copyOf(storage);
        return owned();
    }

    // A holder that reads `other`'s storage, which neither changes afterwards.
    static SharedStorage sharing(const SharedStorage& other)
    {
        SharedStorage copy;
        copy.storage = other.storage;
        return copy;
    }

    // A holder with storage of its own holding a copy of `value`.
    static SharedStorage copying(const T& value) { return SharedStorage(value); }

private:
    static std::shared_ptr<const T> copyOf(const std::shared_ptr<const T>& from)
    {
        return from != nullptr ? std::make_shared<T>(*from) : nullptr;
    }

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

    // Every storage is made as a T, never as a const T, so the holder that alone reads it may
    // change it.
    T& owned() { return const_cast<T&>(*storage); }

    static const T& empty() noexcept
    {
        static const T value {};
        return value;
    }

    std::shared_ptr<const T> storage;
};
} // namespace detail

// A larger part of a model (a chain, automation, a pad's source), which copies kept for long
// (undo steps) may share: a kept copy (`copySharingWith`) takes the immutable storage of an
// earlier kept copy that holds the same content, by content revision, instead of copying it.
// The only way to change the value is `change`, which takes a new revision once the change is
// made, so no reference taken to change the value outlives the change, and a revision always
// names what the value holds. The live model shares nothing: a copy is deep, and assignments
// and changes work on the value in place, as on a plain member, so pointers and references into
// the value stay valid across a copy, a save or a snapshot. A moved-from holder reads as a
// default T.
template <typename T>
class CopyOnWrite
{
public:
    CopyOnWrite() = default;
    CopyOnWrite(T value) : value(std::move(value)) {} // NOLINT: a value converts
    CopyOnWrite(const CopyOnWrite& other) = default;
    CopyOnWrite(CopyOnWrite&& other) noexcept = default;

    CopyOnWrite& operator=(const CopyOnWrite& other)
    {
        if (this != &other)
        {
            value = other.value;
            revision = other.revision;
        }
        return *this;
    }

    CopyOnWrite& operator=(CopyOnWrite&& other)
    {
        if (this != &other)
        {
            value = std::move(other.value);
            revision = std::move(other.revision);
        }
        return *this;
    }

    CopyOnWrite& operator=(T newValue)
    {
        value.assign(std::move(newValue));
        revision.touch();
        return *this;
    }

    const T& get() const noexcept { return value.get(); }
    operator const T&() const noexcept { return get(); } // NOLINT: reads as the value

    // Runs `edit(T&)` on the value (storage of this holder's own, copied first when shared) and
    // gives what it returns; the value takes a new revision, also when `edit` throws.
    template <typename Edit>
    decltype(auto) change(Edit&& edit)
    {
        struct Renewal
        {
            ContentRevision& revision;
            ~Renewal() { revision.touch(); }
        } renewal { revision };
        return std::forward<Edit>(edit)(value.own());
    }

    const ContentRevision& contentRevision() const noexcept { return revision; }

    // A copy to keep: `earlier`'s storage when `earlier` holds this content (the same
    // revision), otherwise storage of its own with a copy of the value.
    CopyOnWrite copySharingWith(const CopyOnWrite* earlier) const
    {
        CopyOnWrite copy;
        copy.value = earlier != nullptr && earlier->revision == revision ? detail::SharedStorage<T>::sharing(earlier->value)
                                                                          : detail::SharedStorage<T>::copying(get());
        copy.revision = revision;
        return copy;
    }

private:
    detail::SharedStorage<T> value;
    ContentRevision revision;
};

// A list of models changed in place through a reference to the list (the project's tracks and
// groups, a group's pads), which copies kept for long (undo steps) may share. The models tell
// when they hold the same content (`hasSameContentAs`, by their content revisions, which their
// setters take) and make kept copies of their own (`copySharingWith`); the list has no revision
// of its own to fall behind a change made through the reference. A kept copy
// (`copySharingWith`) takes the immutable storage of an earlier kept copy that holds the same
// models, in the same order, unchanged; otherwise it has a list of its own whose every model
// shares what it can with the model of the same id in the earlier copy. The live list shares
// nothing: a copy is deep and assignments change the list in place, so references into it stay
// valid across a copy, a save or a snapshot.
template <typename Model>
class ModelList
{
public:
    ModelList() = default;
    ModelList(std::vector<Model> models) : list(std::move(models)) {} // NOLINT: a list converts

    const std::vector<Model>& get() const noexcept { return list.get(); }
    // The list to change in place: storage of this list's own, copied first when shared.
    std::vector<Model>& edit() { return list.own(); }

    ModelList copySharingWith(const ModelList* earlier) const
    {
        const auto& models = get();
        const auto* earlierModels = earlier != nullptr ? &earlier->get() : nullptr;
        const auto sameContent = [](const Model& a, const Model& b) { return a.hasSameContentAs(b); };
        ModelList copy;
        if (earlierModels != nullptr
            && std::equal(models.begin(), models.end(), earlierModels->begin(), earlierModels->end(), sameContent))
        {
            copy.list = detail::SharedStorage<std::vector<Model>>::sharing(earlier->list);
            return copy;
        }

        std::vector<Model> copies;
        copies.reserve(models.size());
        for (std::size_t index = 0; index < models.size(); ++index)
            copies.push_back(models[index].copySharingWith(counterpartOf(models[index], index, earlierModels)));
        copy.list = detail::SharedStorage<std::vector<Model>>(std::move(copies));
        return copy;
    }

private:
    // The model of the same id in `earlier`, looked for at the same place first.
    static const Model* counterpartOf(const Model& model, std::size_t index, const std::vector<Model>* earlier)
    {
        if (earlier == nullptr)
            return nullptr;
        if (index < earlier->size() && (*earlier)[index].id() == model.id())
            return &(*earlier)[index];
        const auto found = std::find_if(earlier->begin(), earlier->end(),
                                        [&](const Model& other) { return other.id() == model.id(); });
        return found != earlier->end() ? &*found : nullptr;
    }

    detail::SharedStorage<std::vector<Model>> list;
};

} // namespace nolk::domain
