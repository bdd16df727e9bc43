#include "tests/support/KoalaTestFiles.h"

#include <algorithm>

namespace nolk::test
{
namespace
{
juce::DynamicObject& appendObject(juce::DynamicObject& owner, const juce::Identifier& arrayName)
{
    if (! owner.getProperty(arrayName).isArray())
        owner.setProperty(arrayName, juce::Array<juce::var>());

    auto* object = new juce::DynamicObject();
    owner.getProperty(arrayName).getArray()->add(juce::var(object));
    return *object;
}

juce::DynamicObject& childObject(juce::DynamicObject& owner, const juce::Identifier& name)
{
    if (auto* existing = owner.getProperty(name).getDynamicObject())
        return *existing;

    auto* object = new juce::DynamicObject();
    owner.setProperty(name, juce::var(object));
    return *object;
}
} // namespace

KoalaProjectFile::KoalaProjectFile()
{
    sampler().setProperty("samples", juce::Array<juce::var>());
    sampler().setProperty("pads", juce::Array<juce::var>());
    sequence().setProperty("bpm", 120.0);
    sequence().setProperty("beatsPerBar", 4);
    sequence().setProperty("currSequenceId", 1);
    sequence().setProperty("swing", 0.0);
    sequence().setProperty("sequences", juce::Array<juce::var>());
}

KoalaProjectFile::Entry& KoalaProjectFile::entry(const std::string& name)
{
    const auto found = std::find_if(archiveEntries.begin(), archiveEntries.end(),
                                    [&](const Entry& candidate) { return candidate.name == name; });

    if (found != archiveEntries.end())
        return *found;

    return archiveEntries.emplace_back(Entry { name, {}, std::nullopt });
}

juce::DynamicObject& KoalaProjectFile::document(const std::string& name)
{
    auto& found = entry(name);

    if (found.document.getDynamicObject() == nullptr)
        found.document = juce::var(new juce::DynamicObject());

    return *found.document.getDynamicObject();
}

juce::DynamicObject& KoalaProjectFile::sampler()
{
    return document("sampler/sampler.json");
}

juce::DynamicObject& KoalaProjectFile::sequence()
{
    return document("sequence.json");
}

juce::DynamicObject& KoalaProjectFile::song()
{
    return document("song.json");
}

juce::DynamicObject& KoalaProjectFile::mixer()
{
    return document("mixer.json");
}

juce::DynamicObject& KoalaProjectFile::addSample(int id, const juce::String& originalPath)
{
    auto& sample = appendObject(sampler(), "samples");
    sample.setProperty("id", id);

    if (originalPath.isNotEmpty())
        childObject(sample, "metadata").setProperty("originalPath", originalPath);

    return sample;
}

juce::DynamicObject& KoalaProjectFile::addPad(int pad, int sampleId, const juce::String& label)
{
    auto& entry = appendObject(sampler(), "pads");
    entry.setProperty("pad", pad);
    entry.setProperty("sampleId", sampleId);
    entry.setProperty("type", "sample");
    entry.setProperty("label", label);
    return entry;
}

juce::DynamicObject& KoalaProjectFile::addSequence()
{
    auto& element = appendObject(sequence(), "sequences");
    childObject(childObject(element, "noteSequence"), "pattern").setProperty("notes", juce::Array<juce::var>());
    return element;
}

juce::DynamicObject& KoalaProjectFile::addNote(juce::DynamicObject& sequence, int pad, double timeOffset,
                                               double length)
{
    auto& note = appendObject(childObject(childObject(sequence, "noteSequence"), "pattern"), "notes");
    note.setProperty("num", pad);
    note.setProperty("timeOffset", timeOffset);
    note.setProperty("length", length);
    return note;
}

void KoalaProjectFile::setEntry(const std::string& name, std::string bytes)
{
    entry(name).bytes = std::move(bytes);
}

void KoalaProjectFile::removeEntry(const std::string& name)
{
    std::erase_if(archiveEntries, [&](const Entry& candidate) { return candidate.name == name; });
}

std::vector<std::pair<std::string, std::string>> KoalaProjectFile::entries() const
{
    std::vector<std::pair<std::string, std::string>> result;

    for (const auto& candidate : archiveEntries)
        result.emplace_back(candidate.name, candidate.bytes ? *candidate.bytes
                                                            : juce::JSON::toString(candidate.document).toStdString());

    return result;
}

bool KoalaProjectFile::writeTo(const juce::File& file) const
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, bytes] : entries())
        builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 6,
                         juce::String::fromUTF8(name.c_str()), juce::Time(2024, 0, 1, 0, 0));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream output(file);

    if (! output.openedOk() || ! builder.writeToStream(output, nullptr))
        return false;

    output.flush();
    return ! output.getStatus().failed();
}

} // namespace nolk::test
