#pragma once

#include "audio/engine/MixerInsertDescriptor.h"

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>

namespace nolk::audio
{

// A strip's room for its inserts. A strip that never had an insert holds no room at all and
// reads as all defaults; writing a slot gives it room for all of them at once. A routing of
// some two hundred strips of which a few have inserts so takes kilobytes instead of megabytes.
//
// Writing a slot and copying may allocate, and giving a strip fewer inserts than before may
// free: only the threads that build and publish routings do either. Reading never allocates,
// so the audio thread reads through const access.
class MixerInsertSlots
{
public:
    static constexpr int capacity = 32;
    using Storage = std::array<MixerInsertDescriptor, capacity>;

    MixerInsertSlots() = default;
    MixerInsertSlots(const MixerInsertSlots& other)
        : storage(other.storage != nullptr ? std::make_unique<Storage>(*other.storage) : nullptr)
    {
    }
    MixerInsertSlots(MixerInsertSlots&&) noexcept = default;
    MixerInsertSlots& operator=(MixerInsertSlots&&) noexcept = default;

    // Keeps this strip's room when both have room, so that publishing into a slot again reuses it.
    MixerInsertSlots& operator=(const MixerInsertSlots& other)
    {
        if (other.storage == nullptr)
            storage.reset();
        else if (storage == nullptr)
            storage = std::make_unique<Storage>(*other.storage);
        else if (storage != other.storage)
            *storage = *other.storage;
        return *this;
    }

    const MixerInsertDescriptor& operator[](std::size_t index) const noexcept
    {
        return storage != nullptr ? (*storage)[index] : defaultDescriptor();
    }
    MixerInsertDescriptor& operator[](std::size_t index) { return room()[index]; }

    const MixerInsertDescriptor& at(std::size_t index) const
    {
        checkIndex(index);
        return (*this)[index];
    }
    MixerInsertDescriptor& at(std::size_t index)
    {
        checkIndex(index);
        return (*this)[index];
    }

    static constexpr std::size_t size() noexcept { return capacity; }
    bool hasRoom() const noexcept { return storage != nullptr; }

    // Every slot back to its defaults, keeping the room (and its texts' capacity) for reuse.
    template <typename Reset>
    void resetEach(Reset&& reset)
    {
        if (storage != nullptr)
            for (auto& descriptor : *storage)
                reset(descriptor);
    }

private:
    static const MixerInsertDescriptor& defaultDescriptor() noexcept { return emptyMixerInsertDescriptor; }

    static void checkIndex(std::size_t index)
    {
        if (index >= size())
            throw std::out_of_range("insert slot out of range");
    }

    Storage& room()
    {
        if (storage == nullptr)
            storage = std::make_unique<Storage>();
        return *storage;
    }

    std::unique_ptr<Storage> storage;
};

} // namespace nolk::audio
