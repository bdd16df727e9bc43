#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
}

namespace nolk::runtime
{

// A song export render over [startTick, endTick). Nothing selected renders everything that
// overlaps the range; a selected sequence block plays all its pad clips. Copyable.
struct TimelineExportRenderRequest
{
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 };    // exclusive; must lie above the start
    double sampleRate { 44100.0 }; // not above 0: 44100
    // Renders on after the range until the sound has died away, for at most 30 s.
    bool detectEffectTail { false };
    // A master written as a 16 or 24-bit WAV or an MP3 goes through playback's output safety
    // stage, so that the file sounds like what was heard; stems, bounces and float files are
    // written as mixed.
    bool masterOutputSafety { false };
    std::string sequencerState; // the sequencer-state JSON to render; must not be empty
    // The live plug-in host, not owned, through which the render makes instances of its own.
    // May be null.
    audio::ExternalPluginInsertProcessor* pluginInsertProcessor { nullptr };
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
};

} // namespace nolk::runtime
