#pragma once

#include <cstdint>

namespace nolk::audio
{

// The order pads were triggered in, shared by the sample voices and the instruments' notes:
// every hit and note takes the next serial, and a larger one is newer. Rendering thread.
class PadTriggerSerials
{
public:
    std::uint32_t next() noexcept { return ++lastTaken; }
    std::uint32_t last() const noexcept { return lastTaken; }

private:
    std::uint32_t lastTaken { 0 };
};

} // namespace nolk::audio
