/*
 * Keeps an ordered list of named entries, each with an editable JSON object, raw bytes or both,
 * and turns it into a zip file. Access by name finds or adds an entry, so names stay unique. JSON
 * text is made only when the entries are listed, so edits made through returned object references
 * up to that moment are included.
 */
#include "tests/support/ZipProjectFile.h"

#include <algorithm>

namespace nolk::test
{

juce::DynamicObject& appendObject(juce::DynamicObject& owner, const juce::Identifier& arrayName)
{
    // A property of any other type is replaced by an empty array.
    if (! owner.getProperty(arrayName).isArray())
        owner.setProperty(arrayName, juce::Array<juce::var>());

    auto* object = new juce::DynamicObject();
    owner.getProperty(arrayName).getArray()->add(juce::var(object));
    return *object;
}

juce::DynamicObject& childObject(juce::DynamicObject& owner, const juce::Identifier& name)
{
    // A value that is not an object counts as missing and is overwritten.
    if (auto* existing = owner.getProperty(name).getDynamicObject())
        return *existing;

    auto* object = new juce::DynamicObject();
    owner.setProperty(name, juce::var(object));
    return *object;
}

// The reference points into the vector, so adding or removing an entry can invalidate it; use it
// at once. The objects handed out by `document` live on the heap and survive such moves.
ZipProjectFile::Entry& ZipProjectFile::entry(const std::string& name)
{
    const auto found = std::find_if(archiveEntries.begin(), archiveEntries.end(),
                                    [&](const Entry& candidate) { return candidate.name == name; });

    if (found != archiveEntries.end())
        return *found;

    return archiveEntries.emplace_back(Entry { name, {}, std::nullopt });
}

juce::DynamicObject& ZipProjectFile::document(const std::string& name)
{
    auto& found = entry(name);

    if (found.document.getDynamicObject() == nullptr)
        found.document = juce::var(new juce::DynamicObject());

    return *found.document.getDynamicObject();
}

void ZipProjectFile::setEntry(const std::string& name, std::string bytes)
{
    // The document stays in the entry, but `entries` prefers the bytes from now on.
    entry(name).bytes = std::move(bytes);
}

void ZipProjectFile::removeEntry(const std::string& name)
{
    std::erase_if(archiveEntries, [&](const Entry& candidate) { return candidate.name == name; });
}

std::vector<std::pair<std::string, std::string>> ZipProjectFile::entries() const
{
    std::vector<std::pair<std::string, std::string>> result;

    for (const auto& candidate : archiveEntries)
        result.emplace_back(candidate.name, candidate.bytes ? *candidate.bytes
                                                            : juce::JSON::toString(candidate.document).toStdString());

    return result;
}

bool ZipProjectFile::writeTo(const juce::File& file) const
{
    juce::ZipFile::Builder builder;

    // The streams copy their bytes (`true`), since the strings end with this loop and the builder
    // reads them later.
    for (const auto& [name, bytes] : entries())
        builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 6,
                         juce::String::fromUTF8(name.c_str()), juce::Time(2024, 0, 1, 0, 0));

    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream output(file);

    if (! output.openedOk() || ! builder.writeToStream(output, nullptr))
        return false;

    // Flushing first lets a failure to write the last buffered bytes show in the status.
    output.flush();
    return ! output.getStatus().failed();
}

} // namespace nolk::test
