#pragma once

#include <atomic>
#include <cstdint>

namespace nolk::domain
{

// Names the content of one model value: a number no other content had, taken anew with every
// change (`touch`) and kept by a copy, which holds the same content. So equal revisions mean
// the same content exactly, down to the bits of every number, where comparing the values
// would take -0 for 0 and miss a NaN. A moved-from value may be left empty: it takes a new
// number.
class ContentRevision
{
public:
    ContentRevision() noexcept : number(next()) {}
    ContentRevision(const ContentRevision&) noexcept = default;
    ContentRevision& operator=(const ContentRevision&) noexcept = default;
    ContentRevision(ContentRevision&& other) noexcept : number(other.number) { other.touch(); }
    ContentRevision& operator=(ContentRevision&& other) noexcept
    {
        if (this != &other)
        {
            number = other.number;
            other.touch();
        }
        return *this;
    }

    void touch() noexcept { number = next(); }
    std::uint64_t value() const noexcept { return number; }

    bool operator==(const ContentRevision&) const noexcept = default;

private:
    static std::uint64_t next() noexcept
    {
        static std::atomic<std::uint64_t> counter { 0 };
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::uint64_t number;
};

} // namespace nolk::domain
