#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// A Koala Sampler archive built document by document: "sampler/sampler.json" with its
// "samples" and "pads", "sequence.json" with its "sequences", and when asked "song.json",
// "mixer.json" and any other entry (the sample files). Values are set straight on the
// objects; the archive is written with the framework's zip builder.
class KoalaProjectFile
{
public:
    KoalaProjectFile();

    juce::DynamicObject& sampler();
    juce::DynamicObject& sequence();
    // Added on first use.
    juce::DynamicObject& song();
    juce::DynamicObject& mixer();

    // {"id", "metadata": {"originalPath"}} in "samples"; no metadata for an empty path.
    juce::DynamicObject& addSample(int id, const juce::String& originalPath = {});
    // {"pad", "sampleId", "type": "sample", "label"} in "pads".
    juce::DynamicObject& addPad(int pad, int sampleId, const juce::String& label = {});
    // {"noteSequence": {"pattern": {"notes": []}}} in "sequences".
    juce::DynamicObject& addSequence();
    // {"num", "timeOffset", "length"} in the sequence's notes.
    static juce::DynamicObject& addNote(juce::DynamicObject& sequence, int pad, double timeOffset,
                                        double length = 1024.0);

    // An entry holding these bytes; for a document's name they replace its JSON text.
    void setEntry(const std::string& name, std::string bytes);
    void removeEntry(const std::string& name);

    // Every entry in the order of the archive: the documents, then the others as added.
    std::vector<std::pair<std::string, std::string>> entries() const;
    bool writeTo(const juce::File& file) const;

private:
    struct Entry
    {
        std::string name;
        juce::var document;
        std::optional<std::string> bytes;
    };

    Entry& entry(const std::string& name);
    juce::DynamicObject& document(const std::string& name);

    std::vector<Entry> archiveEntries;
};

} // namespace nolk::test
