#pragma once

#include "domain/SharedText.h"

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{

// Writes a document that changes a little between writes (the sequencer state after each
// edit) as `writeJsonText(document, JsonLayout::multiLine)` does, byte for byte, but as a text
// of pieces (`domain::SharedText`) that reuses the last text's piece of each part that equals
// the same part of the last document instead of writing it again. The top-level object, the
// objects and arrays it holds and theirs are written part by part (the members of an object,
// the elements of an array); the values below them are compared and reused whole. So an edit
// of one pattern writes that pattern alone, and the texts of consecutive writes share all
// other pieces. Equal means the same types and values all the way down, so a reused piece is
// always the text the part would be written as.
//
// Keeps what it last wrote: give it a tree built for the write and changed by nobody
// afterwards. What it can see of a change made anyway is taken as a change: the last document
// given again, a value below the parts written one by one that the next document shares with
// it (either may have been changed in place), and members added to, removed from or renamed
// in an object since it was written. One thread at a time.
class ReusingJsonTextWriter
{
public:
    // A member of the top-level object. One marked unchanged, by a caller that knows that its
    // value is the one of the last write (a sequencer engine whose content has not changed), is
    // not looked at: it takes the last text of the member of that name at the same place, and
    // is written from its value only when there is none.
    //
    // A member whose text the caller wrote itself (`valueText`, the value as it stands as a
    // member of the top-level object) takes those pieces as they are.
    struct Member
    {
        juce::Identifier name;
        juce::var value;
        bool unchangedSinceLastWrite = false;
        std::vector<domain::SharedText::Piece> valueText;
    };

    std::string write(const juce::var& document);
    domain::SharedText writeText(const juce::var& document);
    // The object of these members. A member marked unchanged needs no value when the last
    // write had it; `canReuse` tells.
    domain::SharedText writeMembers(const std::vector<Member>& members);
    bool canReuse(const juce::Identifier& name, std::size_t position) const noexcept;
    // Drops what it last wrote.
    void forget();

    // What the last write wrote anew rather than reused, in the document's order: the paths of
    // those parts ("SongName", "Arrangement/AudioClips/3"), or one empty path when it wrote
    // the document whole.
    const std::vector<std::string>& partsWrittenAnew() const noexcept { return writtenAnew; }

private:
    // A part as last written: its name (in an object), its value as written, and its pieces in
    // the last text; for a part written one by one, its own parts.
    struct WrittenPart
    {
        juce::Identifier name;
        juce::var value;
        std::size_t firstPiece = 0;
        std::size_t pieceCount = 0;
        bool writtenByParts = false;
        bool isArray = false;
        std::vector<WrittenPart> parts;
    };

    void writePart(const std::string& prefix, const juce::var& value, const WrittenPart* last, int depth,
                   const std::string& path, WrittenPart& written);
    void writeContainer(const std::string& prefix, const juce::var& value, const WrittenPart* last, int depth,
                        const std::string& path, WrittenPart& written);
    // Takes `last` over as the written part: the last write's parts are dropped after this write.
    void reuse(WrittenPart& last, WrittenPart& written);
    domain::SharedText::Piece structuralPiece(std::string text);

    juce::var lastDocument;
    std::vector<domain::SharedText::Piece> lastPieces;
    std::vector<WrittenPart> lastParts;
    // The pieces being written.
    std::vector<domain::SharedText::Piece> pieces;
    // Brackets and the lines that open parts written one by one are the same from write to
    // write: one piece each.
    std::unordered_map<std::string, domain::SharedText::Piece> structuralPieces;
    std::vector<std::string> writtenAnew;
};

} // namespace nolk::sequencer
