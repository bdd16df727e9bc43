/*
 * Checks the range before narrowing to eight bits, so 257 cannot wrap to 1.
 */
#include "domain/SequenceNumber.h"

namespace nolk::domain
{

std::optional<SequenceNumber> SequenceNumber::from(int number) noexcept
{
    if (number < 1 || number > 99)
        return std::nullopt;

    return SequenceNumber(static_cast<std::uint8_t>(number));
}

} // namespace nolk::domain
