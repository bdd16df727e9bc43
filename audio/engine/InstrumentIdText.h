#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nolk::audio
{

// An instrument id kept in storage reserved once, off the audio thread, so that the rendering
// thread can take a new id into a held-note state without touching the allocator. Ids longer
// than the capacity are refused, never cut, so the plug-in host always gets the exact text.
class InstrumentIdText
{
public:
    static constexpr std::size_t capacity = 255;

    InstrumentIdText() { text.reserve(capacity); }
    InstrumentIdText(const InstrumentIdText& other) : InstrumentIdText() { text.assign(other.text); }
    // Copies into the storage already reserved; there is deliberately no move, which would
    // hand the reserved buffer away.
    InstrumentIdText& operator=(const InstrumentIdText& other) noexcept
    {
        text.assign(other.text.data(), other.text.size());
        return *this;
    }
    ~InstrumentIdText() = default;

    // False, leaving the text unchanged, when the id does not fit.
    bool assign(std::string_view id) noexcept
    {
        if (id.size() > capacity)
            return false;
        text.assign(id.data(), id.size());
        return true;
    }
    void clear() noexcept { text.clear(); }

    static bool fits(std::string_view id) noexcept { return id.size() <= capacity; }

    const std::string& str() const noexcept { return text; }
    bool empty() const noexcept { return text.empty(); }
    bool operator==(std::string_view other) const noexcept { return std::string_view(text) == other; }

private:
    std::string text;
};

} // namespace nolk::audio
