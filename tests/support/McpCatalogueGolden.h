#pragma once

// The tool list that clients must be shown, as written by hand in tests/mcp/golden, and the
// song timeline forwarders that the service still lists after it with plain schemas.
#include <juce_core/juce_core.h>

#include <array>

namespace nolk::test
{

// `mcpTestsFolder` is tests/mcp of the source tree (the SDK client's parent folder).
inline juce::var loadMcpCatalogueGolden(const juce::File& mcpTestsFolder)
{
    return juce::JSON::parse(
        mcpTestsFolder.getChildFile("golden").getChildFile("tools-list.golden.json").loadFileAsString());
}

inline juce::var loadMcpCatalogueGolden()
{
#ifdef NOLK_MCP_SDK_CLIENT_SOURCE
    return loadMcpCatalogueGolden(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE).getParentDirectory());
#else
    return {};
#endif
}

// In their order after the catalogue; only "nolk_get_recording_state" is read-only.
inline constexpr std::array<const char*, 9> plainTimelineForwarderTools {
    "nolk_set_timeline_tool",          "nolk_set_timeline_waveform_lod",
    "nolk_clear_timeline_mutes",       "nolk_clear_timeline_solos",
    "nolk_get_recording_state",        "nolk_set_audio_track_record_arm",
    "nolk_set_audio_track_input",      "nolk_set_instrument_track_record_arm",
    "nolk_start_live_midi_bounce_to_new_track",
};

} // namespace nolk::test
