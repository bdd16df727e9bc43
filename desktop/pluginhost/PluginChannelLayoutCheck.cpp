#include "desktop/pluginhost/PluginChannelLayoutCheck.h"

#include "desktop/pluginhost/ExternalPluginLog.h"

#include <exception>

namespace nolk::desktop
{
namespace
{

// The failure path must not throw to the caller either.
void logWithoutThrowing(const juce::String& text) noexcept
{
    try
    {
        logPluginRuntime(text);
    }
    catch (...)
    {
    }
}

} // namespace

bool validatePluginChannelConfiguration(juce::AudioProcessor& processor, int expectedInputs, int expectedOutputs,
                                        bool instrumentLayout, juce::String& error, const char* context)
{
    const juce::String contextText(context != nullptr ? context : "");
    try
    {
        const int actualInputs = processor.getTotalNumInputChannels();
        const int actualOutputs = processor.getTotalNumOutputChannels();
        if (actualInputs == expectedInputs && actualOutputs == expectedOutputs)
            return true;

        const auto counts = [](int inputs, int outputs) { return juce::String(inputs) + "/" + juce::String(outputs); };
        if (expectedInputs == 0 && instrumentLayout && actualOutputs == expectedOutputs && actualInputs >= 0
            && actualInputs <= expectedOutputs)
        {
            logPluginRuntime("instrument layout accepted context=" + contextText + " expected 0/"
                             + juce::String(expectedOutputs) + " got " + counts(actualInputs, actualOutputs));
            return true;
        }

        error = "PLUGIN LAYOUT MISMATCH: expected " + counts(expectedInputs, expectedOutputs) + " got "
              + counts(actualInputs, actualOutputs);
        logPluginRuntime("layout mismatch context=" + contextText + " " + error);
        return false;
    }
    catch (const std::exception& exception)
    {
        error = "PLUGIN LAYOUT CHECK FAILED: " + juce::String(exception.what());
        logWithoutThrowing("layout check exception context=" + contextText + " message=" + exception.what());
    }
    catch (...)
    {
        error = "PLUGIN LAYOUT CHECK FAILED";
        logWithoutThrowing("layout check exception context=" + contextText);
    }
    return false;
}

} // namespace nolk::desktop
