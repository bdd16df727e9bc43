/*
 * Holds a text as a shared list of immutable pieces, so copying one copies a pointer and a length.
 * A text of several pieces is joined by str() under one lock, and the join stays cached in that
 * holder until it is assigned to. The constructors that take text or pieces drop empty ones, so a
 * null list stands for the empty text and each stored piece has at least one character, which the
 * comparison relies on to advance.
 */
#include "domain/SharedText.h"

#include <algorithm>
#include <mutex>

namespace nolk::domain
{
namespace
{
const std::vector<SharedText::Piece>& noPieces()
{
    // Being static, it can be handed out by reference for any holder that has no list.
    static const std::vector<SharedText::Piece> none;
    return none;
}

const std::string& noText()
{
    static const std::string none;
    return none;
}

// Joins are rare (a save, a load, an undo), so one lock for all of them is enough.
std::mutex& joinLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

SharedText::SharedText(std::string text)
{
    if (text.empty())
        return;
    length = text.size();
    parts = std::make_shared<const std::vector<Piece>>(
        std::vector<Piece> { std::make_shared<const std::string>(std::move(text)) });
}

SharedText::SharedText(std::vector<Piece> pieces)
{
    std::erase_if(pieces, [](const Piece& piece) { return piece == nullptr || piece->empty(); });
    for (const auto& piece : pieces)
        length += piece->size();
    if (! pieces.empty())
        parts = std::make_shared<const std::vector<Piece>>(std::move(pieces));
}

SharedText::SharedText(const SharedText& other) : parts(other.parts), length(other.length) {}

SharedText& SharedText::operator=(const SharedText& other)
{
    if (this != &other)
    {
        parts = other.parts;
        length = other.length;
        const std::lock_guard lock(joinLock());
        // The cached join belongs to the former pieces; kept, it would make str() return the old
        // text.
        joined.reset();
    }
    return *this;
}

SharedText::SharedText(SharedText&& other) noexcept : parts(std::move(other.parts)), length(other.length)
{
    // The move empties the pointer but only copies the length, so the length is zeroed here to
    // agree with the missing list.
    other.length = 0;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept
{
    if (this != &other)
    {
        parts = std::move(other.parts);
        length = other.length;
        other.length = 0;
        // Dropped without the lock: a holder being assigned to is not read meanwhile.
        joined.reset();
    }
    return *this;
}

const std::vector<SharedText::Piece>& SharedText::pieces() const noexcept
{
    return parts != nullptr ? *parts : noPieces();
}

const std::string& SharedText::str() const
{
    if (parts == nullptr)
        return noText();
    // A single piece already is the whole text, so it needs neither the lock nor a second copy.
    if (parts->size() == 1)
        return *parts->front();

    // The lock covers the check and the join together, so threads asking at once join the text
    // once and get the same string.
    const std::lock_guard lock(joinLock());
    if (joined == nullptr)
    {
        std::string text;
        text.reserve(length);
        for (const auto& piece : *parts)
            text += *piece;
        joined = std::make_shared<const std::string>(std::move(text));
    }
    return *joined;
}

std::string SharedText::toString() const
{
    std::string text;
    text.reserve(length);
    for (const auto& piece : pieces())
        text += *piece;
    return text;
}

bool operator==(const SharedText& a, const SharedText& b)
{
    // With equal lengths both texts run out together, so the loop below may stop as soon as either
    // does.
    if (a.length != b.length)
        return false;
    if (a.parts == b.parts)
        return true;
    // Piece by piece, without joining either text.
    const auto& left = a.pieces();
    const auto& right = b.pieces();
    std::size_t leftIndex = 0, rightIndex = 0, leftOffset = 0, rightOffset = 0;
    while (leftIndex < left.size() && rightIndex < right.size())
    {
        const auto& l = *left[leftIndex];
        const auto& r = *right[rightIndex];
        // Compares up to the nearer piece boundary: "ab", "cde" against "abc", "de" goes in steps
        // of 2, 1 and 2 characters.
        const auto count = std::min(l.size() - leftOffset, r.size() - rightOffset);
        // The same string object at the same offset is equal without reading its characters.
        if (&l != &r || leftOffset != rightOffset)
            if (l.compare(leftOffset, count, r, rightOffset, count) != 0)
                return false;
        leftOffset += count;
        rightOffset += count;
        if (leftOffset == l.size())
        {
            ++leftIndex;
            leftOffset = 0;
        }
        if (rightOffset == r.size())
        {
            ++rightIndex;
            rightOffset = 0;
        }
    }
    return true;
}

} // namespace nolk::domain
