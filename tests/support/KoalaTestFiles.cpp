/*
 * Builds the JSON documents of a Koala project piece by piece for tests. The constructor gives the
 * sampler and sequence documents their empty lists and default timing, and the add methods append
 * to those lists. Each add method returns the new object by reference, so a test can set further
 * properties or override the defaults.
 */
#include "tests/support/KoalaTestFiles.h"

namespace nolk::test
{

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

juce::DynamicObject& KoalaProjectFile::sampler()
{
    return document("sampler/sampler.json");
}

juce::DynamicObject& KoalaProjectFile::sequence()
{
    return document("sequence.json");
}

// The constructor sets nothing in this document or in the mixer's; their content is up to the
// test.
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

    // Without an original path the sample gets no metadata member at all, rather than one with an
    // empty path.
    if (originalPath.isNotEmpty())
        childObject(sample, "metadata").setProperty("originalPath", originalPath);

    return sample;
}

juce::DynamicObject& KoalaProjectFile::addPad(int pad, int sampleId, const juce::String& label)
{
    auto& entry = appendObject(sampler(), "pads");
    entry.setProperty("pad", pad);
    // Meant to match the id given to addSample; nothing here checks it, so a test can also write a
    // pad whose sample does not exist.
    entry.setProperty("sampleId", sampleId);
    entry.setProperty("type", "sample");
    entry.setProperty("label", label);
    return entry;
}

juce::DynamicObject& KoalaProjectFile::addSequence()
{
    auto& element = appendObject(sequence(), "sequences");
    // Written even while empty, so a sequence without notes still has its list.
    childObject(childObject(element, "noteSequence"), "pattern").setProperty("notes", juce::Array<juce::var>());
    return element;
}

juce::DynamicObject& KoalaProjectFile::addNote(juce::DynamicObject& sequence, int pad, double timeOffset,
                                               double length)
{
    // The same noteSequence, pattern, notes path that addSequence lays out, so pass the object it
    // returned.
    auto& note = appendObject(childObject(childObject(sequence, "noteSequence"), "pattern"), "notes");
    note.setProperty("num", pad);
    note.setProperty("timeOffset", timeOffset);
    note.setProperty("length", length);
    return note;
}

} // namespace nolk::test
