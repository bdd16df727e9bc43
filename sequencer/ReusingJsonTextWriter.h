#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::sequencer
{

// Writes a document that changes a little between writes (the sequencer state after each
// edit) as `writeJsonText(document, JsonLayout::multiLine)` does, byte for byte, but copies
// each member of its top-level object that equals the same member of the last document from the
// last text instead of writing it again. Equal means the same types and values all the way
// down, so a reused text is always the text the member would be written as. It compares with a
// copy of its own of what it wrote, so a document changed in place after it was written, or
// sharing parts with the next one, cannot make it reuse a stale text. One thread at a time.
class ReusingJsonTextWriter
{
public:
    std::string write(const juce::var& document);
    // Drops the last members and their text.
    void forget();

private:
    // A top-level member as last written: its name, a copy of its value that nobody else holds,
    // and where its value's text stands in the last text.
    struct WrittenMember
    {
        juce::Identifier name;
        juce::var value;
        std::size_t start = 0;
        std::size_t length = 0;
    };

    std::string lastText;
    std::vector<WrittenMember> lastMembers;
};

} // namespace nolk::sequencer
