#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::sequencer
{

// Writes a document that changes a little between writes (the sequencer state after each
// edit) as `writeJsonText(document, JsonLayout::multiLine)` does, byte for byte, but copies
// from the last text each member that equals the same member of the last document instead of
// writing it again: the members of the top-level object and those of the objects it holds, so
// that an edit of one part of a large member (a clip's length in the arrangement) writes that
// part alone. Equal means the same types and values all the way down, so a reused text is
// always the text the member would be written as.
// Keeps the last document: give it a tree built for the write and changed by nobody afterwards.
// What it can see of a change made anyway is taken as a change: the last document given again,
// an object or array the next document shares with it (either may have been changed in place),
// and members added to the last document's objects, removed or renamed since it was written.
// One thread at a time.
class ReusingJsonTextWriter
{
public:
    std::string write(const juce::var& document);
    // Drops the last document and its text.
    void forget();

    // What the last write wrote anew rather than copied, in the document's order: the paths of
    // those members ("SongName", "Arrangement/AudioClips"), or one empty path when it wrote
    // the document whole.
    const std::vector<std::string>& partsWrittenAnew() const noexcept { return writtenAnew; }

private:
    // A member as last written: its name, where its value's text stands in the last text and,
    // for an object whose members were written one by one, theirs.
    struct WrittenMember
    {
        juce::Identifier name;
        std::size_t start = 0;
        std::size_t length = 0;
        std::vector<WrittenMember> members;
    };

    // The part of the last write an object of the next document can reuse: the same object of
    // the last document and what was written of it.
    struct LastObject
    {
        juce::DynamicObject* object = nullptr;
        const std::vector<WrittenMember>* members = nullptr;
    };

    void writeObject(std::string& out, juce::DynamicObject& object, LastObject last, int indent,
                     int nestedLevels, const std::string& path, std::vector<WrittenMember>& written);

    juce::var lastDocument;
    std::string lastText;
    std::vector<WrittenMember> lastMembers;
    std::vector<std::string> writtenAnew;
};

} // namespace nolk::sequencer
