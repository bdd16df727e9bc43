#pragma once

#include "desktop/controller/DesktopMetronomeSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// The metronome as the MCP tools see it: "ok", "division", "type", "countIn", the four
// accents, "enabledForCurrentTransport" and "modelGeneration".
juce::var metronomeStateVar(const DesktopMetronomeSettings& settings, int transportState, std::uint32_t modelGeneration);

// The settings an MCP call asks for over `current`, or the error of the first key that does
// not parse (nothing is applied then). Accents are clamped, never refused.
struct DesktopMetronomeMcpRequest
{
    std::optional<DesktopMetronomeSettings> settings;
    juce::String error;
};
DesktopMetronomeMcpRequest parseMetronomeSettingsFromMcp(const juce::var& arguments,
                                                         const DesktopMetronomeSettings& current);

// {"ok": false, "error", "modelGeneration"}.
juce::var metronomeErrorVar(const juce::String& error, std::uint32_t modelGeneration);

} // namespace nolk::desktop
