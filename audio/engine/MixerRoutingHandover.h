#pragma once

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PublishedMixerRouting.h"
#include "sequencer/realtime/TripleBufferHandover.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace nolk::audio
{

// The mixer routing's way from its one publisher to the audio thread: the routing published
// last, the three slots it travels in, and the routing the audio thread holds during a block.
//
// Threads: publish and the publisher's views on one publishing thread at a time; take, release
// and current on the rendering thread; needsAudioInput and takenPublication on any thread.
class MixerRoutingHandover
{
public:
    using Slots = sequencer::TripleBufferHandover<PublishedMixerRouting>;
    static constexpr int slotCount = Slots::slotCount;

    // Copies the routing into a free slot under the next publication number, lets
    // fill(slotIndex, published) add what travels with it, and publishes the slot.
    template <typename Fill>
    void publish(const MixerRoutingSnapshot& snapshot, Fill&& fill)
    {
        const int index = slots.chooseWritableSlot();
        if (&snapshot != &latestRouting)
            latestRouting = snapshot;
        auto& published = slots.slot(index);
        published.routing = latestRouting;
        published.publication = ++publications;
        audioInputNeeded.store(needsAudioInput(latestRouting), std::memory_order_relaxed);
        fill(index, published);
        slots.publishSlot(index);
    }
    // Publisher: the routing published last, and its number.
    const MixerRoutingSnapshot& latest() const noexcept { return latestRouting; }
    std::uint64_t publicationCount() const noexcept { return publications; }
    int chooseWritableSlot() const noexcept { return slots.chooseWritableSlot(); }
    // While no block renders, or the publisher for a slot it may write.
    PublishedMixerRouting& slot(int index) noexcept { return slots.slot(index); }
    int publishedSlot() const noexcept { return slots.publishedSlot(); }
    int readingSlot() const noexcept { return slots.readingSlot(); }
    // While no block renders: the routing each slot holds, in slot order.
    std::array<const MixerRoutingSnapshot*, slotCount> slotRoutings() noexcept;
    // While no block renders: what the slots carry of one kind is void (its owner was remade)
    // and is freed.
    enum class Delivery
    {
        delayLines,
        insertProcessors
    };
    void emptyDeliveries(Delivery kind) noexcept;

    // Rendering thread: takes the published routing and holds its slot until release. A
    // publication not taken before is first handed to adopt(published); nothing when nothing
    // is published.
    template <typename Adopt>
    const MixerRoutingSnapshot* take(Adopt&& adopt) noexcept
    {
        access.reset();
        access.emplace(slots.read());
        PublishedMixerRouting* published = access->writable();
        if (published == nullptr)
        {
            access.reset();
            appliedPublication = 0;
            return currentRouting = nullptr;
        }
        // Publication numbers, not slot indices: a slot may hold a newer routing by now.
        if (published->publication != appliedPublication)
        {
            adopt(*published);
            appliedPublication = published->publication;
            takenNumber.store(appliedPublication, std::memory_order_release);
        }
        return currentRouting = &published->routing;
    }
    void release() noexcept
    {
        currentRouting = nullptr;
        access.reset(); // the publisher may write the slot again
    }
    // This block's routing, between take and release.
    const MixerRoutingSnapshot* current() const noexcept { return currentRouting; }
    // The next take adopts its publication again, as what the audio side holds was remade.
    void forgetApplied() noexcept { appliedPublication = 0; }

    // Any thread: the last publication the audio side took in.
    std::uint64_t takenPublication() const noexcept { return takenNumber.load(std::memory_order_acquire); }
    // Any thread: whether the last published routing takes device input.
    bool audioInputWanted() const noexcept { return audioInputNeeded.load(); }

    // Whether the routing takes device input: a routed pad with an audio return channel, or a
    // monitored track with an input channel.
    static bool needsAudioInput(const MixerRoutingSnapshot& routing) noexcept;

private:
    MixerRoutingSnapshot latestRouting; // publisher
    Slots slots;
    std::uint64_t publications { 0 }; // publisher
    std::atomic<bool> audioInputNeeded { false };
    std::optional<Slots::ReadAccess> access;                // rendering thread, during a block
    const MixerRoutingSnapshot* currentRouting { nullptr }; // rendering thread
    std::uint64_t appliedPublication { 0 };                 // rendering thread, 0 none
    std::atomic<std::uint64_t> takenNumber { 0 };
};

} // namespace nolk::audio
