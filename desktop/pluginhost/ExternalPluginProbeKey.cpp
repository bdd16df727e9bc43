/*
 * Joins the plug-in's identity, the audio configuration and a digest of its saved state into one
 * text with bars between the fields.
 */
#include "desktop/pluginhost/ExternalPluginProbeKey.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::desktop
{

std::string externalPluginProbeKey(const domain::ExternalPluginInsertState& state,
                                   const PluginProbeAudioContext& context)
{
    // std::hash promises equal values for equal text only within one run of the program, so a key
    // carried into another run may not match. The length written beside it still separates states
    // of different size whose hashes collide.
    const auto stateHash = static_cast<std::uint64_t>(std::hash<std::string> {}(state.stateBase64));
    return state.formatName + "|" + state.identifier + "|" + state.fileOrIdentifier + "|" + state.version
         + "|probe-v3" + "|rate=" + juce::String(context.sampleRate, 1).toStdString()
         + "|block=" + std::to_string(context.blockSize) + "|inputs=" + std::to_string(context.inputChannels)
         + "|outputs=" + std::to_string(context.outputChannels)
         + "|instrument=" + (context.instrumentLayout ? "1" : "0")
         + "|state=" + std::to_string(static_cast<std::uint64_t>(state.stateBase64.size())) + ":"
         + std::to_string(stateHash);
}

} // namespace nolk::desktop
