#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// A zip archive of another application's project built entry by entry: JSON documents edited
// as objects and entries of raw bytes (samples, or a document's text replaced). It is written
// with the framework's zip builder, entries in the order they were first named.
class ZipProjectFile
{
public:
    // An entry holding these bytes; for a document's name they replace its JSON text.
    void setEntry(const std::string& name, std::string bytes);
    void removeEntry(const std::string& name);

    // Every entry in the order of the archive.
    std::vector<std::pair<std::string, std::string>> entries() const;
    bool writeTo(const juce::File& file) const;

protected:
    // The document of that name, added as an empty object on first use.
    juce::DynamicObject& document(const std::string& name);

private:
    struct Entry
    {
        std::string name;
        juce::var document;
        std::optional<std::string> bytes;
    };

    Entry& entry(const std::string& name);

    std::vector<Entry> archiveEntries;
};

// Appends a new object to the array `arrayName` of `owner` (made when missing).
juce::DynamicObject& appendObject(juce::DynamicObject& owner, const juce::Identifier& arrayName);
// The object `name` of `owner`, made when missing.
juce::DynamicObject& childObject(juce::DynamicObject& owner, const juce::Identifier& name);

} // namespace nolk::test
