#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace nolk::audio
{

// What one routing publication carries for one kind of resource: which indices the routing
// needs, resources made for the needed indices the audio side may lack, and room for what the
// audio side gives back when it takes the publication.
template <typename Resource, std::size_t count>
struct RoutingResourceDelivery
{
    std::bitset<count> needed;
    std::array<std::uint8_t, count> kinds {}; // what each needed resource must be made as; 0 for one-kind resources
    std::uint64_t generation { 0 }; // of the table it was made for; 0 carries nothing
    std::array<std::unique_ptr<Resource>, count> offered;
    std::array<std::unique_ptr<Resource>, count> returned;
};

// Heap objects the audio thread holds at most one of per index, only for the indices the
// routing it mixes with needs: a delay line per strip, a processor per built-in insert, a bus
// per track. The publishing thread makes them and sends them with the routing that needs them,
// in that publication's slot of the routing handover. The audio thread takes them in when it
// takes the publication and leaves in the slot what that routing does not need (and what it
// already had), for the publishing thread to free when it writes the slot again. A routing
// change so never pauses rendering, and the audio thread neither allocates nor frees.
//
// A publication carries a resource unless the audio side surely holds it: it took the
// resource in, and has taken every publication since the last one that did not need it (which
// would have made it give the resource back). A publication the audio thread skips keeps what
// it carried in its slot until the slot is written again.
//
// A resource may come in kinds (a processor's memory for its effect type): an index whose
// kind changes gets a resource of the new kind, and the audio side gives the old one back.
//
// Threads: deliver on the one publishing thread; adopt and get on the audio thread, or while no
// block renders; rebuild while no block renders. A rebuild voids every delivery made before it.
template <typename Resource, std::size_t count>
class RoutingResourceTable
{
public:
    using Delivery = RoutingResourceDelivery<Resource, count>;
    using Needs = std::bitset<count>;
    using Kinds = std::array<std::uint8_t, count>;

    RoutingResourceTable() = default;
    RoutingResourceTable(const RoutingResourceTable&) = delete;
    RoutingResourceTable& operator=(const RoutingResourceTable&) = delete;

    Resource* get(std::size_t index) const noexcept { return index < count ? held[index].get() : nullptr; }
    std::size_t heldCount() const noexcept
    {
        std::size_t total = 0;
        for (const auto& resource : held)
            total += resource != nullptr ? 1 : 0;
        return total;
    }

    // Publishing thread: fills the delivery of publication `publication`, after freeing what the
    // slot's previous delivery left in it. `taken` is the last publication the audio side took
    // in; `make(index)` makes one resource.
    template <typename Make>
    void deliver(Delivery& delivery, const Needs& needed, std::uint64_t publication, std::uint64_t taken, Make&& make)
    {
        deliver(delivery, needed, Kinds {}, publication, taken, std::forward<Make>(make));
    }

    // The same for resources of kinds: `make(index)` makes one of kinds[index].
    template <typename Make>
    void deliver(Delivery& delivery, const Needs& needed, const Kinds& kinds, std::uint64_t publication,
                 std::uint64_t taken, Make&& make)
    {
        empty(delivery);
        delivery.needed = needed;
        delivery.kinds = kinds;
        delivery.generation = generation;
        for (std::size_t index = 0; index < count; ++index)
        {
            if (! needed[index])
            {
                lastPublicationWithout[index] = publication;
                continue;
            }
            if (kinds[index] != lastPublishedKind[index])
            {
                lastKindChange[index] = publication;
                lastPublishedKind[index] = kinds[index];
            }
            const bool surelyHeld = heldFlags[index].load(std::memory_order_relaxed)
                                    && heldKinds[index].load(std::memory_order_relaxed) == kinds[index]
                                    && taken >= lastPublicationWithout[index] && taken >= lastKindChange[index];
            if (! surelyHeld)
                delivery.offered[index] = make(index);
        }
    }

    // Publishing thread, or while no block renders: the delivery carries nothing and changes
    // nothing when taken.
    static void empty(Delivery& delivery) noexcept
    {
        for (auto& resource : delivery.offered)
            resource.reset();
        for (auto& resource : delivery.returned)
            resource.reset();
        delivery.needed.reset();
        delivery.generation = 0;
    }

    // Audio thread, once per publication: takes in what it lacks of what the routing needs and
    // gives back what the routing does not need. A delivery made before the last rebuild is left
    // alone. The indices whose resource came or went.
    Needs adopt(Delivery& delivery) noexcept
    {
        Needs changed;
        if (delivery.generation != generation)
            return changed;
        for (std::size_t index = 0; index < count; ++index)
        {
            if (delivery.needed[index])
            {
                const bool lacking = held[index] == nullptr
                                     || heldKinds[index].load(std::memory_order_relaxed) != delivery.kinds[index];
                if (lacking && delivery.offered[index] != nullptr)
                {
                    delivery.returned[index] = std::move(held[index]); // one of another kind, if any
                    held[index] = std::move(delivery.offered[index]);
                    heldFlags[index].store(true, std::memory_order_relaxed);
                    heldKinds[index].store(delivery.kinds[index], std::memory_order_relaxed);
                    changed.set(index);
                }
            }
            else if (held[index] != nullptr && delivery.returned[index] == nullptr)
            {
                delivery.returned[index] = std::move(held[index]);
                heldFlags[index].store(false, std::memory_order_relaxed);
                changed.set(index);
            }
        }
        return changed;
    }

    // While no block renders: exactly the needed resources, made by make(index); deliveries
    // made before are void from now on.
    template <typename Make>
    void rebuild(const Needs& needed, Make&& make)
    {
        rebuild(needed, Kinds {}, std::forward<Make>(make));
    }

    template <typename Make>
    void rebuild(const Needs& needed, const Kinds& kinds, Make&& make)
    {
        ++generation;
        for (std::size_t index = 0; index < count; ++index)
        {
            held[index].reset();
            if (needed[index])
                held[index] = make(index);
            heldFlags[index].store(held[index] != nullptr, std::memory_order_relaxed);
            heldKinds[index].store(kinds[index], std::memory_order_relaxed);
            lastPublicationWithout[index] = 0;
            lastKindChange[index] = 0;
            lastPublishedKind[index] = kinds[index];
        }
    }

    // Audio thread, or while no block renders: every resource held, one at a time.
    template <typename Visitor>
    void forEachHeld(Visitor&& visit)
    {
        for (auto& resource : held)
            if (resource != nullptr)
                visit(*resource);
    }

private:
    std::array<std::unique_ptr<Resource>, count> held;   // the audio side's
    std::array<std::atomic<bool>, count> heldFlags {};   // written by the audio side, read by the publisher
    std::array<std::atomic<std::uint8_t>, count> heldKinds {}; // likewise
    std::array<std::uint64_t, count> lastPublicationWithout {}; // publisher
    std::array<std::uint64_t, count> lastKindChange {};         // publisher: the last publication whose kind differed
    Kinds lastPublishedKind {};                                 // publisher
    std::uint64_t generation { 1 }; // changed only while no block renders
};

} // namespace nolk::audio
