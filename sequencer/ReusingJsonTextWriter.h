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
// down, so a reused text is always the text the member would be written as.
// Keeps the last document: give it a tree built for the write and changed by nobody afterwards.
// What it can see of a change made anyway is taken as a change: the last document given again,
// an object or array the next document shares with it (either may have been changed in place),
// and members added to the last document, removed or renamed since it was written.
// One thread at a time.
class ReusingJsonTextWriter
{
public:
    std::string write(const juce::var& document);
    // Drops the last document and its text.
    void forget();

private:
    // A top-level member as last written: its name and where its value's text stands in the
    // last text.
    struct WrittenMember
    {
        juce::Identifier name;
        std::size_t start = 0;
        std::size_t length = 0;
    };

    juce::var lastDocument;
    std::string lastText;
    std::vector<WrittenMember> lastMembers;
};

} // namespace nolk::sequencer
