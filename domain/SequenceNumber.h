#pragma once

#include <cstdint>
#include <optional>

namespace nolk::domain
{

// Number 1..99 of one of the sequencer's sequences; only made through from(), so a value
// out of range cannot exist.
class SequenceNumber
{
public:
    static std::optional<SequenceNumber> from(int number) noexcept;

    std::uint8_t value() const noexcept { return number; }

    bool operator==(const SequenceNumber&) const = default;

private:
    explicit SequenceNumber(std::uint8_t numberToUse) noexcept : number(numberToUse) {}

    std::uint8_t number;
};

} // namespace nolk::domain
