#pragma once

#include <array>
#include <atomic>

namespace nolk::desktop
{

struct ExternalPluginSlot;

// Which slot the audio thread processes for an insert, by the engine's insert bank (0..2) and
// position (0..31). Entries are written on the message thread when an insert is prepared and
// read on the audio thread without a lock; all start null.
class ExternalPluginRealtimeSlotTable
{
public:
    static constexpr int bankCount = 3;
    static constexpr int positionCount = 32;

    // Null for an empty entry and for a bank or position outside the table.
    ExternalPluginSlot* find(int bank, int position) const noexcept;

    // Points the entry at the slot; does nothing outside the table.
    void publish(int bank, int position, ExternalPluginSlot& slot) noexcept;

    // Takes the slot off the audio path: every entry that still points at it becomes null, by
    // compare-and-exchange, so an entry meanwhile given to another slot keeps that slot.
    void clearEntriesFor(const ExternalPluginSlot& slot) noexcept;

private:
    static bool inside(int bank, int position) noexcept
    {
        return bank >= 0 && bank < bankCount && position >= 0 && position < positionCount;
    }

    std::array<std::array<std::atomic<ExternalPluginSlot*>, positionCount>, bankCount> entries {};
};

} // namespace nolk::desktop
