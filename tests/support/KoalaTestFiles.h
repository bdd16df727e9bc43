#pragma once

#include "tests/support/ZipProjectFile.h"

#include <juce_core/juce_core.h>

namespace nolk::test
{

// A Koala Sampler archive built document by document: "sampler/sampler.json" with its
// "samples" and "pads", "sequence.json" with its "sequences", and when asked "song.json",
// "mixer.json" and any other entry (the sample files). Values are set straight on the
// objects.
class KoalaProjectFile : public ZipProjectFile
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
};

} // namespace nolk::test
