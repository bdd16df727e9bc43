#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace nolk::domain
{

// A text kept as a row of immutable pieces that other texts may share: a text written again
// after a small change (the sequencer's state after an edit) shares the pieces it did not
// change with the text before it, and a copy shares them all. Compares and reads as the text
// its pieces make up. The whole text is joined only when asked for, once per holder; copies and
// moves do not take over the join, so that a text kept for long (an undo step) holds only
// pieces.
class SharedText
{
public:
    using Piece = std::shared_ptr<const std::string>;

    SharedText() = default;
    // One piece holding the whole text; a text converts to it, and it reads as its text.
    SharedText(std::string text); // NOLINT: a text converts
    SharedText(const char* text) : SharedText(std::string(text)) {} // NOLINT: a text converts
    // Empty pieces are dropped.
    explicit SharedText(std::vector<Piece> pieces);

    SharedText(const SharedText& other);
    SharedText& operator=(const SharedText& other);
    SharedText(SharedText&& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;

    // The whole text. Safe from several threads at once; valid until this holder changes.
    const std::string& str() const;
    operator const std::string&() const { return str(); } // NOLINT: reads as its text
    // The whole text joined anew, without keeping the join: for a holder kept for long.
    std::string toString() const;
    std::size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }
    const std::vector<Piece>& pieces() const noexcept;

    friend bool operator==(const SharedText& a, const SharedText& b);

private:
    std::shared_ptr<const std::vector<Piece>> parts;
    std::size_t length = 0;
    // The joined text of a text of several pieces, made on demand.
    mutable Piece joined;
};

} // namespace nolk::domain
