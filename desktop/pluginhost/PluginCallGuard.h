#pragma once

#include "desktop/pluginhost/ExternalPluginLog.h"

#include <juce_core/juce_core.h>

#include <exception>

namespace nolk::desktop
{

// Runs a call into plug-in or framework code that may throw, so that nothing is thrown on to
// the host's callers. On an exception, error becomes failureText + ": " + its message (just
// failureText for one that is not a standard exception) and logPluginRuntime gets logEvent +
// " message=" + the message (just logEvent). Returns whether the call returned normally.
template <typename Call>
bool callGuarded(Call&& call, const juce::String& failureText, const juce::String& logEvent, juce::String& error)
{
    try
    {
        call();
        return true;
    }
    catch (const std::exception& exception)
    {
        error = failureText + ": " + juce::String(exception.what());
        logPluginRuntime(logEvent + " message=" + juce::String(exception.what()));
    }
    catch (...)
    {
        error = failureText;
        logPluginRuntime(logEvent);
    }
    return false;
}

} // namespace nolk::desktop
