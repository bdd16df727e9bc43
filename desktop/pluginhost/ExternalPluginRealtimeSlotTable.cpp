/*
 * Keeps a grid of atomic slot pointers in which the release store of publish() pairs with the
 * acquire load of find(), so a thread that finds a slot also sees what was written to it before it
 * was published.
 */
#include "desktop/pluginhost/ExternalPluginRealtimeSlotTable.h"

namespace nolk::desktop
{

ExternalPluginSlot* ExternalPluginRealtimeSlotTable::find(int bank, int position) const noexcept
{
    if (!inside(bank, position))
        return nullptr;
    return entries[static_cast<std::size_t>(bank)][static_cast<std::size_t>(position)].load(std::memory_order_acquire);
}

void ExternalPluginRealtimeSlotTable::publish(int bank, int position, ExternalPluginSlot& slot) noexcept
{
    if (inside(bank, position))
        entries[static_cast<std::size_t>(bank)][static_cast<std::size_t>(position)].store(&slot,
                                                                                          std::memory_order_release);
}

void ExternalPluginRealtimeSlotTable::clearEntriesFor(const ExternalPluginSlot& slot) noexcept
{
    for (auto& bank : entries)
        for (auto& entry : bank)
        {
            // A failed exchange overwrites expected with the entry's current pointer, so it must
            // be set anew for each entry. Clearing does not wait for a reader that has already
            // loaded the pointer.
            auto* expected = const_cast<ExternalPluginSlot*>(&slot);
            entry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
        }
}

} // namespace nolk::desktop
