/*
 * Compares the channel totals a processor reports with the counts its caller expects and turns the
 * outcome into a bool, an error text and a log line. The comparison runs inside callGuarded, so an
 * exception ends as a rejection with its own error text, apart from a mismatch.
 */
#include "desktop/pluginhost/PluginChannelLayoutCheck.h"

#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/PluginCallGuard.h"

namespace nolk::desktop
{
namespace
{

juce::String counts(int inputs, int outputs)
{
    return juce::String(inputs) + "/" + juce::String(outputs);
}

bool checkLayout(juce::AudioProcessor& processor, int expectedInputs, int expectedOutputs, bool instrumentLayout,
                 juce::String& error, const juce::String& context)
{
    const int actualInputs = processor.getTotalNumInputChannels();
    const int actualOutputs = processor.getTotalNumOutputChannels();
    if (actualInputs == expectedInputs && actualOutputs == expectedOutputs)
        return true;

    // With 0/2 expected for an instrument, 2/2 passes here, while 4/2 (more inputs than outputs)
    // and 0/1 (wrong outputs) fall through to the mismatch.
    if (expectedInputs == 0 && instrumentLayout && actualOutputs == expectedOutputs && actualInputs >= 0
        && actualInputs <= expectedOutputs)
    {
        logPluginRuntime("instrument layout accepted context=" + context + " expected 0/" + juce::String(expectedOutputs)
                         + " got " + counts(actualInputs, actualOutputs));
        return true;
    }

    error = "PLUGIN LAYOUT MISMATCH: expected " + counts(expectedInputs, expectedOutputs) + " got "
          + counts(actualInputs, actualOutputs);
    logPluginRuntime("layout mismatch context=" + context + " " + error);
    return false;
}

} // namespace

bool validatePluginChannelConfiguration(juce::AudioProcessor& processor, int expectedInputs, int expectedOutputs,
                                        bool instrumentLayout, juce::String& error, const char* context)
{
    const juce::String contextText(context != nullptr ? context : "");
    bool accepted = false;
    // callGuarded returns true for a mismatch too, as that is a normal return; the verdict is in
    // accepted, which is read only after the call and stays false if it throws.
    return callGuarded(
               [&] {
                   accepted = checkLayout(processor, expectedInputs, expectedOutputs, instrumentLayout, error,
                                          contextText);
               },
               "PLUGIN LAYOUT CHECK FAILED", "layout check exception context=" + contextText, error)
        && accepted;
}

} // namespace nolk::desktop
