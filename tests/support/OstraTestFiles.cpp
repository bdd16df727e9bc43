/*
 * Builds the JSON tree of an Ostra project in memory, along with its sample entries. The accessors
 * walk down from config.json on each call and return the live objects, so values set on them land
 * in the document. Pads and segments are array elements that element() creates on demand, which
 * lets a test fill them in any order and leave gaps.
 */
#include "tests/support/OstraTestFiles.h"

namespace nolk::test
{
namespace
{
// Element `index` of the array `name`, an object, with nulls before it where needed.
juce::DynamicObject& element(juce::DynamicObject& owner, const juce::Identifier& name, int index)
{
    // getProperty() gives access to the array held by the owner, so what is added below changes
    // the document itself. The index must not be negative.
    if (! owner.getProperty(name).isArray())
        owner.setProperty(name, juce::Array<juce::var>());

    auto& array = *owner.getProperty(name).getArray();

    // Asking for index 3 of an empty array adds four nulls; the last becomes an object below and
    // the first three remain.
    while (array.size() <= index)
        array.add(juce::var());

    // An existing object is kept, so a second call returns the same one with its values. Anything
    // else in that place is replaced.
    if (array.getReference(index).getDynamicObject() == nullptr)
        array.getReference(index) = juce::var(new juce::DynamicObject());

    return *array.getReference(index).getDynamicObject();
}
} // namespace

// Sets the defaults a test may overwrite. The empty arrays make "pads" and "segments" present even
// in a project that adds none.
OstraProjectFile::OstraProjectFile()
{
    transport().setProperty("bpm", 120.0);
    transport().setProperty("ppq", 24);
    core().setProperty("currSeg", 1);
    uiState().setProperty("pads", juce::Array<juce::var>());
    childObject(uiState(), "sequencer").setProperty("segments", juce::Array<juce::var>());
}

juce::DynamicObject& OstraProjectFile::config()
{
    return document("config.json");
}

juce::DynamicObject& OstraProjectFile::uiState()
{
    return childObject(config(), "uiState");
}

juce::DynamicObject& OstraProjectFile::transport()
{
    return childObject(uiState(), "transport");
}

juce::DynamicObject& OstraProjectFile::core()
{
    return childObject(uiState(), "core");
}

juce::DynamicObject& OstraProjectFile::pad(int index)
{
    return element(uiState(), "pads", index);
}

juce::DynamicObject& OstraProjectFile::padWithSample(int index, const juce::String& name, std::string wavBytes,
                                                     const std::string& suffix)
{
    setEntry(sampleEntryPrefix(index) + suffix, std::move(wavBytes));
    auto& result = pad(index);
    result.setProperty("name", name);
    return result;
}

juce::DynamicObject& OstraProjectFile::segment(int index)
{
    auto& result = element(childObject(uiState(), "sequencer"), "segments", index);

    // Added only when missing, so asking for the segment again keeps its events.
    if (! result.getProperty("events").isArray())
        result.setProperty("events", juce::Array<juce::var>());

    return result;
}

juce::DynamicObject& OstraProjectFile::addEvent(juce::DynamicObject& segment, int padIndex, double time,
                                                double velocity)
{
    auto& event = appendObject(segment, "events");
    event.setProperty("padIndex", padIndex);
    event.setProperty("time", time);
    event.setProperty("velocity", velocity);
    return event;
}

void OstraProjectFile::setSong(const std::string& stepsJson, const std::string& repeatsJson)
{
    auto& song = childObject(uiState(), "songEdit");
    // Text that is not valid JSON parses to a void value, and that is stored without an error.
    song.setProperty("songSteps", juce::JSON::parse(juce::String(stepsJson)));
    song.setProperty("stepRepeats", juce::JSON::parse(juce::String(repeatsJson)));
}

std::string OstraProjectFile::sampleEntryPrefix(int index)
{
    // Eight pads to a bank, both counted from the start: index 10 gives 10 / 8 = 1, so B, and 10 %
    // 8 + 1 = 3, hence "bank-B/pad-3".
    return "bank-" + std::string(1, static_cast<char>('A' + index / 8)) + "/pad-" + std::to_string(index % 8 + 1);
}

} // namespace nolk::test
