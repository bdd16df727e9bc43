#pragma once

#include "tests/support/ZipProjectFile.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::test
{

// An Ostra archive: "config.json" holding "uiState" with its "transport", "core", "pads" and
// "sequencer" objects, and the sample entries added with setEntry. Values are set straight
// on the objects.
class OstraProjectFile : public ZipProjectFile
{
public:
    OstraProjectFile();

    juce::DynamicObject& config();
    juce::DynamicObject& uiState();
    juce::DynamicObject& transport();
    juce::DynamicObject& core();

    // Element `index` of "pads", made an object; the elements before it that did not exist
    // are null.
    juce::DynamicObject& pad(int index);
    // Pad `index` named `name` with its sample in the entry "bank-<X>/pad-<n><suffix>".
    juce::DynamicObject& padWithSample(int index, const juce::String& name, std::string wavBytes,
                                       const std::string& suffix = ".wav");
    // Element `index` of "segments" with an "events" array; earlier missing ones are null.
    juce::DynamicObject& segment(int index);
    static juce::DynamicObject& addEvent(juce::DynamicObject& segment, int padIndex, double time,
                                         double velocity = 1.0);

    // The song in "uiState"."songEdit": {"songSteps": steps, "stepRepeats": repeats}, both
    // given as JSON text.
    void setSong(const std::string& stepsJson, const std::string& repeatsJson = "{}");

    // "bank-A/pad-1" for pad 0.
    static std::string sampleEntryPrefix(int index);
};

} // namespace nolk::test
