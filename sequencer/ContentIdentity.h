#pragma once

#include <atomic>
#include <cstdint>

namespace nolk::sequencer
{

// Tells apart the contents a sequencer engine held over its life, together with its revision:
// a value no other engine had, taken anew when the engine is made, copied or assigned (a load
// replaces the content whole), so that an unchanged identity and revision mean the same content
// as before. The revision alone starts again with each engine.
class ContentIdentity
{
public:
    ContentIdentity() noexcept : id(next()) {}
    ContentIdentity(const ContentIdentity&) noexcept : id(next()) {}
    ContentIdentity& operator=(const ContentIdentity&) noexcept
    {
        id = next();
        return *this;
    }

    std::uint64_t value() const noexcept { return id; }

private:
    static std::uint64_t next() noexcept
    {
        static std::atomic<std::uint64_t> counter { 0 };
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::uint64_t id;
};

// An engine's content at one moment: its identity and its revision.
struct ContentStamp
{
    std::uint64_t identity = 0;
    std::uint64_t revision = 0;

    bool operator==(const ContentStamp&) const = default;
};

} // namespace nolk::sequencer
